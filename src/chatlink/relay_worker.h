#pragma once
// The guild-chat reader's worker: start-up, the frame loop with its state words, the choice of new
// lines and their de-duplication, and the commands it serves. Everything it touches outside itself
// (clock, sleep, window locator, grabber, eye, the two queues) comes in through RelaySeams, so tests
// drive it pass by pass.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "chatlink/guild_chat_eye.h"
#include "ui/platform_services.h"

namespace dorzan {

struct WorkerStart;

// The data folder's folder of the reader's rendered templates and rare syllables (see set_rare_dir).
inline constexpr const char* RELAY_RARE_DIR = "이어받기_글자";

// What the worker asks of the guild-chat eye (GuildEye wraps the real one; tests script their own).
class RelayEye {
  public:
    virtual ~RelayEye() = default;
    virtual bool calibrated() const = 0;
    virtual QString why() const = 0;
    virtual void set_key(const QString& key) = 0;
    virtual void set_bank(const BankImages& bank) = 0;
    virtual bool load(const QJsonObject& cal) = 0;
    virtual QJsonObject dump() const = 0;
    virtual std::optional<LinkResult> link(const cv::Mat& frame, const QString& font, int px, const Rgb& rgb,
                                           const QString& phrase, const LinkProgress& progress) = 0;
    // The frame's new lines, top to bottom, each with its picture identity.
    virtual std::vector<std::pair<QString, QString>> read(const cv::Mat& frame) = 0;
    // The same, given which rows differ from the frame of the last read.
    virtual std::vector<std::pair<QString, QString>> read_changed(const cv::Mat& frame,
                                                                  const std::vector<char>& changed) {
        (void)changed;
        return read(frame);
    }
    virtual std::optional<QString> fix_sep(const QString& text) = 0;
    virtual std::pair<bool, QStringList> line_sure(const QString& text) const = 0;
    virtual QString png_of(const QString& text) const = 0;
    virtual AiLearn learn_ai(const QString& line, const QString& body) = 0;
    virtual std::pair<BankImages, QString> learn_fix(const QString& line, const QString& body) = 0;
    virtual QStringList fix_why() const = 0;
};

// The real eye behind RelayEye.
class GuildEye : public RelayEye {
  public:
    explicit GuildEye(std::map<QString, QString> fonts) : eye(std::move(fonts)) {}
    GuildChatEye eye;
    bool calibrated() const override { return eye.reader != nullptr; }
    QString why() const override { return eye.why; }
    void set_key(const QString& key) override { eye.key = key; }
    void set_bank(const BankImages& bank) override { eye.set_bank(&bank); }
    bool load(const QJsonObject& cal) override { return eye.load(cal); }
    QJsonObject dump() const override { return eye.dump(); }
    std::optional<LinkResult> link(const cv::Mat& frame, const QString& font, int px, const Rgb& rgb,
                                   const QString& phrase, const LinkProgress& progress) override;
    std::vector<std::pair<QString, QString>> read(const cv::Mat& frame) override;
    std::vector<std::pair<QString, QString>> read_changed(const cv::Mat& frame,
                                                          const std::vector<char>& changed) override;
    std::optional<QString> fix_sep(const QString& text) override { return eye.fix_sep(text); }
    std::pair<bool, QStringList> line_sure(const QString& text) const override { return eye.line_sure(text); }
    QString png_of(const QString& text) const override { return eye.png_of(text); }
    AiLearn learn_ai(const QString& line, const QString& body) override { return eye.learn_ai(line, body); }
    std::pair<BankImages, QString> learn_fix(const QString& line, const QString& body) override {
        return eye.learn_fix(line, body);
    }
    QStringList fix_why() const override { return eye.fix_why; }
};

struct RelaySeams {
    std::function<double()> wall;                                 // epoch seconds
    std::function<void(double)> sleep;                            // seconds
    std::function<void()> dpi_aware;                              // before the first locate
    std::function<std::optional<GameRect>()> locate;              // the game's client area
    std::function<std::optional<cv::Mat>(const GameRect&)> grab;  // CV_32FC3 RGB of a screen rectangle
    // The grab as the screen hands it over, written into the given capture (its buffer reused
    // when the size stays; false on failure); when set, it is used instead of `grab`, and rows
    // equal to the last grab's are neither converted nor looked at again.
    std::function<bool(const GameRect&, Capture&)> grab_bgra;
    std::function<QString(const QString&)> find;  // a resource file's path, empty when missing
    std::function<std::unique_ptr<RelayEye>(std::map<QString, QString>)> make_eye;  // may throw
    std::function<std::vector<QJsonObject>()> take;  // the waiting commands, never waits
    std::function<void(const QJsonObject&)> put;     // one note; may fail
};

// The real seams but for the two queues.
RelaySeams relay_system_seams();

// BGRA rows as RGB floats 0..255 (alpha dropped).
cv::Mat relay_bgra_to_rgb(const char* bgra, int width, int height);
// The rectangle the reader grabs: the lower 65 % of the client area.
GameRect relay_grab_rect(const GameRect& client);

class RelayWorker {
  public:
    // `opt` holds `cal`, `set`, `phrase` and, after an unexpected death, the predecessor's `memo`.
    RelayWorker(QJsonObject opt, RelaySeams seams);
    ~RelayWorker();
    // Start-up; false when the worker ended there ("nofont" or "error").
    bool start();
    // One pass with its wait; false once "quit" came.
    bool pass();
    // Start-up, then passes until "quit"; the exit code.
    int run();

    // Inner steps, public for the tests.
    void say(const QJsonObject& note);
    void set_st(const QString& st, const QString& why, bool end = false);
    bool pump(double secs);  // false: "quit"
    void handle(const QJsonValue& cmd);
    RelayEye* eye() const { return eye_.get(); }
    const QString& key() const { return key_; }

  private:
    // The grab as float RGB, with the rows that differ from the last grab (all of them when it
    // cannot be compared); `still` when none does.
    std::optional<cv::Mat> grab_frame(const GameRect& r, bool* still);
    void read_pass(const cv::Mat& frame, bool after_read);
    void link_pass(const cv::Mat& frame, bool* next_now);
    void send_memo();
    void load_memo(const QJsonObject& memo);

    QJsonObject opt_;
    RelaySeams s_;
    std::unique_ptr<RelayEye> eye_;
    QJsonObject style_;
    QString key_, phrase_;
    std::optional<std::pair<QString, QString>> last_st_;
    std::optional<QStringList> last_;       // the last frame's kept texts
    std::map<QString, double> sent_pics_;   // picture identity -> when sent
    std::map<QString, double> sent_texts_;  // text key -> when sent
    bool quit_ = false;
    bool located_ = false;
    // The last grab and what it was used for, so an equal grab is not looked at again.
    QByteArray last_bgra_;
    Capture next_;  // the next grab's buffer: the grab before last's pages, written over
    int last_w_ = 0, last_h_ = 0;
    cv::Mat last_rgb_;
    std::vector<char> changed_;
    enum class Use { none, link, read } last_use_ = Use::none;
};

// The worker table's body: the pipe's commands in, notes out; end of file counts as "quit".
int relay_worker_main(WorkerStart& w);

}  // namespace dorzan
