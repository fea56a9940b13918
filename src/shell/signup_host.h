#pragma once
// What the sign-up and verification screens need of the hub. The hub's shell implements it;
// tests hand the screens a recording double.
#include <QImage>
#include <QJsonObject>
#include <QString>

#include "hub/signup_link.h"

class QWidget;

namespace dorzan {

class SignupHost {
  public:
    virtual ~SignupHost() = default;
    virtual QWidget* root() = 0;
    virtual QImage badge(int size) = 0;
    virtual QString device_id() = 0;
    virtual QString main_nick() = 0;
    virtual bool send(const QJsonObject& req) = 0;  // on the main link
    virtual void signup_back() = 0;
    virtual void signup_done(const QJsonObject& ev) = 0;
    virtual void close_program() = 0;  // ends the program, stopping the link threads
    virtual void error(const QString& text) = 0;
    virtual qint64 now() = 0;  // epoch seconds
    // Where the sign-up connection hands its events (any thread) and how it connects.
    virtual SignupLink::Out signup_out() = 0;
    virtual SignupLinkOptions signup_options() = 0;
};

}  // namespace dorzan
