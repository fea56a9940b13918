// 10,000 frames, a third of them junk, through the link, the note queue and the event router.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonDocument>

#include "hub/app.h"
#include "hub/link.h"
#include "hub/note_queue.h"
#include "raw_peer.h"

using namespace dorzan;
using namespace dorzan::hostile;

namespace {

// The mix repeats every six frames: for i = 0 to 5 it is a probe, broken JSON, a pong, a probe,
// JSON whose nick is a number, and a binary frame. A probe therefore sits at every multiple of
// three.
QByteArray stream(int n) {
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        switch (i % 3) {
            case 0:
                out += text_frame(QStringLiteral(R"({"ev":"probe","n":%1,"t":"한글"})").arg(i).toUtf8());
                break;
            case 1:
                out += text_frame(i % 2 ? "{not json" : R"({"ev":"me","nick":5})");
                break;
            default:
                out += (i % 2) ? frame(2, "bin") : frame(10, "pong");
        }
    }
    return out;
}

void BM_LinkJunk(benchmark::State& state) {
    const int n = 10000;
    // Built once before the loop, so making the frames is not timed.
    const QByteArray bytes = stream(n);
    for (auto _ : state) {
        RawPeer peer;
        peer.listen();
        peer.hello_answer = R"({"ok":true})";
        peer.after_hello = [&](RawPeer& p, Conn& c) { p.send(c, bytes); };
        NoteQueue q;
        LinkOptions o;
        o.url = peer.url();
        Link link(&q, o);
        AppOptions ao;
        ao.autostart = false;
        App app(ao);
        int probes = 0;
        app.events.on("probe", [&](App&, const QJsonObject&) { ++probes; });
        link.start("KEY", "FP");
        // Probes sit at i = 0, 3, ..., 9999, so their count is the rounded-up third, (10000 + 2) /
        // 3 = 3334. The loop has no other exit, so a change to the mix in stream() must change
        // this count too.
        while (probes < (n + 2) / 3) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Empties the queue before waiting again; notes of other kinds are taken and dropped.
            while (auto note = q.take())
                if (note->kind == "event") app.on_event(note->arg(0).toObject());
        }
        link.close();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LinkJunk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // QApplication picks its platform plugin while it is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
