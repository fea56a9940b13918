/*
 * start() launches the host and returns true only once Qt reports a usable tray; the destructor
 * stops it again. The tray therefore exists as long as this object does, and tests that need a
 * display without one must run that part first.
 */
#pragma once
// Starts Debian's small tray host on the test's display and waits until the tray can be used.
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <memory>

#include "support/qt_test_util.h"

namespace dorzan::test {

class TrayHost {
  public:
    bool start() {
        // Without the program nothing is started, and proc_ stays null for the destructor to see.
        if (QStandardPaths::findExecutable("trayer").isEmpty()) return false;
        proc_ = std::make_unique<QProcess>();
        proc_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_->start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width",
                                "200", "--heighttype", "pixel", "--height", "48", "--transparent", "false",
                                "--tint", "0x202020", "--SetDockType", "true"});
        // A running process is not enough: it still has to claim the tray on the display, which is
        // polled for up to 8 seconds more.
        return proc_->waitForStarted(3000) &&
               wait_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 8000);
    }
    ~TrayHost() {
        if (proc_) {
            proc_->terminate();
            // Asks politely first and kills after 2 seconds. The last wait collects the process
            // before QProcess is destroyed.
            if (!proc_->waitForFinished(2000)) proc_->kill();
            proc_->waitForFinished(1000);
        }
    }

  private:
    std::unique_ptr<QProcess> proc_;
};

}  // namespace dorzan::test
