// Starts of the single-instance guard for the instance rows.
//   one_start start PORT         one start: prints "owner" (then listens until a line "q N" on stdin,
//                                waits for N wakes, at most 30 s, and prints "wakes K"), "woke" or "none"
//   one_start storm PORT R N     R rounds of N starts within one second; prints one line a round:
//                                "round R owners O woke W none X wakes K"
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hub/note_queue.h"
#include "hub/single_instance.h"

using namespace dorzan;

namespace {

// A fresh network namespace has its loopback down.
void loopback_up() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 && !(ifr.ifr_flags & IFF_UP)) {
        ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
        ::ioctl(fd, SIOCSIFFLAGS, &ifr);
    }
    ::close(fd);
}

// The kernel's count of connections dropped because a listen queue was full (this namespace).
long listen_overflows() {
    FILE* f = std::fopen("/proc/net/netstat", "r");
    if (!f) return -1;
    char names[4096], values[4096];
    long found = -1;
    while (std::fgets(names, sizeof names, f) && std::fgets(values, sizeof values, f)) {
        if (std::strncmp(names, "TcpExt:", 7) != 0) continue;
        int col = 0, want = -1;
        for (char* t = std::strtok(names, " \n"); t; t = std::strtok(nullptr, " \n"), ++col)
            if (std::strcmp(t, "ListenOverflows") == 0) want = col;
        col = 0;
        for (char* t = std::strtok(values, " \n"); t; t = std::strtok(nullptr, " \n"), ++col)
            if (col == want) found = std::atol(t);
    }
    std::fclose(f);
    return found;
}

int one_start(quint16 port) {
    OneOptions opt;
    opt.port = port;
    OneResult r = one_instance(false, opt);
    if (!r.server) {
        std::printf("%s\n", r.woke ? "woke" : "none");
        return 0;
    }
    std::printf("owner\n");
    std::fflush(stdout);
    NoteQueue q;
    int wakes = 0;
    {
        OneListener l(std::move(r.server), &q);
        char line[32] = {};
        (void)std::fgets(line, sizeof line, stdin);
        // The listener reads what is still in its backlog: wait for the wakes the starts reported.
        const int want = std::atoi(line + 1);
        QDeadlineTimer dl(30000);
        for (;;) {
            while (auto n = q.take()) wakes += n->kind == QLatin1String("wake");
            if (wakes >= want || dl.hasExpired()) break;
            QThread::msleep(5);
        }
    }
    while (auto n = q.take()) wakes += n->kind == QLatin1String("wake");
    std::printf("wakes %d\n", wakes);
    return 0;
}

int storm(const QString& self, const QString& port, int rounds, int starts) {
    loopback_up();
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> ps;
        for (int i = 0; i < starts; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(self, {"start", port});
            ps.push_back(std::move(p));
            QThread::msleep(1000 / starts);
        }
        int owners = 0, woke = 0, none = 0, wakes = -1;
        QProcess* owner = nullptr;
        for (auto& p : ps) {
            p->waitForStarted(10000);
            if (!p->waitForReadyRead(10000)) continue;
            const QByteArray first = p->readLine().trimmed();
            if (first == "owner") {
                ++owners;
                if (!owner) owner = p.get();
            }
            woke += first == "woke";
            none += first == "none";
        }
        for (auto& p : ps)
            if (p.get() != owner) p->waitForFinished(10000);
        if (owner) {
            owner->write("q " + QByteArray::number(woke) + "\n");
            owner->closeWriteChannel();
            owner->waitForFinished(10000);
            const QByteArray rest = owner->readAll().trimmed();
            if (rest.startsWith("wakes ")) wakes = rest.mid(6).toInt();
        }
        std::printf("round %d owners %d woke %d none %d wakes %d overflows %ld\n", round, owners, woke, none,
                    wakes, listen_overflows());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 3 && a[1] == "start") return one_start(quint16(a[2].toUInt()));
    if (a.size() == 5 && a[1] == "storm")
        return storm(app.applicationFilePath(), a[2], a[3].toInt(), a[4].toInt());
    return 2;
}
