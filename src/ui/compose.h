#pragma once
// The text an input method is still composing in a text box (a Korean syllable being built). A Btn
// never takes the focus, so a click does not end the composition; an action that reads a box's
// value calls commit_compose on it first, and live suggestions read the box with its composing text.
#include <QString>

class QLineEdit;
class QWidget;

namespace dorzan {

// Follows the box's composing text; an Entry follows its own from the start.
void follow_compose(QWidget* box);
// What the box is composing now, empty when nothing (or when the box is not followed).
QString composing(const QWidget* box);
// The line's text with its composing text at the caret.
QString text_with_compose(const QLineEdit* box);
// Makes the composing text committed text at the caret and ends the composition.
void commit_compose(QWidget* box);

}  // namespace dorzan
