#pragma once
// The program's font: "맑은 고딕" where installed, NanumGothic otherwise, so Korean always renders.
#include <QFont>
#include <QString>

namespace dorzan {

// The family in use, chosen once per run.
const QString& font_family();
// The program font at a point size (7 to 20 in the windows), normal or bold.
QFont FONT(int size, bool bold = false);

}  // namespace dorzan
