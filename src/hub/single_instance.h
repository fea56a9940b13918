#pragma once
// The single-instance guard on 127.0.0.1 and the listener that turns a second start's wake word
// into the note `wake`.
#include <QTcpServer>
#include <atomic>
#include <memory>

#include "hub/app_const.h"

class QThread;

namespace dorzan {

class NoteQueue;

struct OneOptions {
    quint16 port = ONE_PORT;
    int attempts = 60;  // with `wait`, 0.25 s apart
    int gap_ms = 250;
    int connect_timeout_ms = 2000;
};

struct OneResult {
    std::unique_ptr<QTcpServer> server;  // this process owns the port
    bool woke = false;                   // another instance owns it and was woken
};

OneResult one_instance(bool wait = false, const OneOptions& opt = {});

// Accepts connections one after the other until stopped or accepting fails.
class OneListener {
  public:
    OneListener(std::unique_ptr<QTcpServer> server, NoteQueue* out, int read_timeout_ms = 2000);
    ~OneListener();  // stops and joins, within about 0.1 s
    OneListener(const OneListener&) = delete;
    OneListener& operator=(const OneListener&) = delete;

  private:
    void run();
    std::unique_ptr<QTcpServer> server_;
    NoteQueue* out_;
    int read_timeout_ms_;
    std::atomic<bool> stop_{false};
    std::unique_ptr<QThread> thread_;
};

// Whether the first bytes of a connection are a wake message.
bool is_wake(const QByteArray& first64);

}  // namespace dorzan
