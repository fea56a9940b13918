// The demo account's characters: LT하늘 with two alternates; switching, adding and removing them,
// deleting the account, the patch notes and the support links.
#include <QJsonArray>
#include <QTimer>

#include "demo.h"

using namespace dorzan::peer;

namespace {
QJsonObject note(const char* ver, const char* date, QJsonArray items) {
    return {{"ver", ver}, {"date", date}, {"items", items}};
}

QJsonArray patch_notes() {
    return {note("v1.6.6", "2026-12-20", {"길드 달력에 반복 일정이 생겼습니다"}),
            note("v1.6.5", "2026-12-10",
                 {"부계정을 세 개까지 등록할 수 있습니다", "정보 화면에 테마 고르기가 생겼습니다"}),
            note("v1.6.4", "2026-11-28", {"거뿔 키워드 알림에 소리 끄기가 생겼습니다"}),
            note("v1.6.3", "2026-11-15", {"경매장 검색이 빨라졌습니다", "쪽지함 전체 삭제"}),
            note("v1.6.2", "2026-11-02", {"파티 찾기 화면을 새로 그렸습니다"}),
            note("v1.6.1", "2026-10-20", {"첫 공개판"})};
}
}  // namespace

DORZAN_DEMO_FILE(chars) {
    // Has to run before the first greeting is built, because DemoCtx::hello() copies the
    // alternates into it.
    demo_on_start([](DemoCtx& ctx) { ctx.alts = {"WF하늘별", "MD구름"}; });
    demo_on("alt_use", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString nick = f.obj.value("nick").toString();
        // Only the main character or a registered alternate can be chosen; another nick is ignored
        // without a reply.
        if (nick != ctx.main && !ctx.alts.contains(nick)) return;
        ctx.nick = nick;
        // hello() returns a snapshot, so it has to be taken again after each change to the nick or
        // the alternates, or the next greeting would show the old state.
        if (ctx.peer) ctx.peer->hello_reply = ctx.hello();
        c.send({{"ev", "char"}, {"nick", nick}});
    });
    demo_on("alt_add", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString srv = f.obj.value("srv").toString();
        const QString name = f.obj.value("name").toString();
        // Two fixed names bring out the refusals: "하늘" counts as the main character and "바람" as
        // taken.
        if (name == "하늘") return c.send({{"ev", "alt_fail"}, {"why", "main"}});
        if (name == "바람") return c.send({{"ev", "alt_fail"}, {"why", "taken"}});
        c.send({{"ev", "alt_word"}, {"srv", srv}, {"word", "도르잔-7316"}, {"left", 180}});
        // The shout is "seen" a little later, unless the adding is cancelled first.
        const int adding = ++ctx.adding;
        // "울프" and "별" give "WF별"; a server that isn't listed here falls back to LT.
        const QString code = srv == "울프" ? "WF" : srv == "만돌린" ? "MD" : srv == "하프" ? "HP" : "LT";
        const QString full = code + name;
        QWebSocket* ws = c.socket();
        QTimer::singleShot(3000, ws, [&c, &ctx, full, adding] {
            if (!c.open() || adding != ctx.adding) return;
            // A name already registered is not added twice, though the client still gets both
            // events.
            if (!ctx.alts.contains(full)) ctx.alts.append(full);
            if (ctx.peer) ctx.peer->hello_reply = ctx.hello();
            c.send({{"ev", "alt_added"}, {"nick", full}});
            c.send({{"ev", "alts"}, {"list", ctx.alts}});
        });
    });
    // Gives another word but leaves ctx.adding alone, so an add that is waiting still completes.
    demo_on("alt_new", [](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "alt_word"}, {"word", "도르잔-9052"}, {"left", 180}});
    });
    demo_on("alt_cancel", [](Conn&, const Frame&, DemoCtx& ctx) { ++ctx.adding; });
    demo_on("alt_del", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString nick = f.obj.value("nick").toString();
        QJsonArray kept;
        // An unknown nick leaves the list as it was, and the client gets the list either way.
        for (const QJsonValue& v : ctx.alts)
            if (v.toString() != nick) kept.append(v);
        ctx.alts = kept;
        if (ctx.peer) ctx.peer->hello_reply = ctx.hello();
        c.send({{"ev", "alts"}, {"list", ctx.alts}});
    });
    demo_on("account_delete", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString typed = f.obj.value("confirm").toString();
        // Drops the two-character server code, so for LT하늘 both "하늘" and "LT하늘" confirm the
        // deletion.
        const QString bare = ctx.main.mid(2);
        if (typed != bare && typed != ctx.main)
            return c.send({{"ev", "done"}, {"what", "account_delete"}, {"ok", false}, {"why", "confirm"}});
        c.send({{"ev", "done"}, {"what", "account_delete"}, {"ok", true}});
        c.kick("deleted");
    });
    // The inbox's notes are the people demo's; these are the patch notes.
    demo_on("notes", [](Conn& c, const Frame& f, DemoCtx&) {
        // Every answer registered for `notes` runs on each such request, so this one stays silent
        // unless the patch notes are meant.
        if (f.obj.value("app").toString() == "pc")
            c.send({{"ev", "notes"}, {"app", "pc"}, {"list", patch_notes()}});
    });
    demo_on("links", [](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "links"}, {"sub", "https://www.postype.com/@dorzan/membership"}, {"once", ""}});
    });
    // Does nothing on purpose of the reply, but being registered makes demo_answer return true for
    // this kind.
    demo_on("party_auto_get", [](Conn&, const Frame&, DemoCtx&) {});
}
