#pragma once
// Where the tests find the reader fonts, and a calibrated eye set from a kit frame's truth.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <map>

#include "chat_kit.h"
#include "chatlink/guild_chat_eye.h"

namespace kit {

inline QString font_file(const QString& name) {
    const char* bin = std::getenv("DORZAN_TEST_BIN");
    const QString p = QDir(QString::fromLocal8Bit(bin ? bin : ".")).filePath(name);
    return QFile::exists(p) ? p : QString();
}

inline QString gothic() {
    return font_file(QStringLiteral("NanumGothicBold.ttf"));
}
inline QString classic() {
    return font_file(QStringLiteral("Kernoa_Classic_TTF.ttf"));
}

// The eye's two reader fonts, as the client names them.
inline std::map<QString, QString> eye_fonts() {
    return {{dorzan::FONT_GOTHIC, gothic()}, {dorzan::FONT_CLASSIC, classic()}};
}

// A chat line of the kit's default look.
inline KitLine chat(const QString& name, const QString& msg) {
    KitLine l;
    l.name = name;
    l.msg = msg;
    return l;
}

// A calibrated eye from the kit's truth: font, size, vertical offset, colour and chat column.
inline void calibrate(dorzan::GuildChatEye& eye, const QString& font_key, int size, double sy, int chat_x,
                      const QString& hint = QStringLiteral("none")) {
    eye.font_name = font_key;
    eye.size = size;
    eye.sy = sy;
    eye.hint = hint;
    eye.chat_x = chat_x;
    eye.rgb = {GUILD[0], GUILD[1], GUILD[2]};
    eye.set_reader(dorzan::make_reader(eye.fonts.at(font_key), size, sy, hint, &eye.bank));
}

}  // namespace kit
