#pragma once
// The error box and error file for unexpected exceptions.
#include <QString>
#include <exception>
#include <functional>

namespace dorzan {

inline constexpr const char* ERROR_FILE_NAME = "오류기록.txt";

void show_error(const std::exception& e);
void show_error(const QString& trace);
// Replaces the message box (tests); nothing restores the real one.
void set_error_box(std::function<void(const QString& title, const QString& text)> box);

}  // namespace dorzan
