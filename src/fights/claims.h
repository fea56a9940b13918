#pragma once
// Record verification: the staff page of waiting ranking claims with their three pictures, the
// decision on the picked claim, and the thumbnails fetched from the service's web server.
#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

namespace dorzan {

class App;

// Thumbnails fit within this box; fetches give up after the time and size below, and pictures
// whose pixels would take more memory than the limit are not decoded.
inline constexpr int CLAIM_THUMB_W = 250, CLAIM_THUMB_H = 141;
inline constexpr int CLAIM_THUMB_TIMEOUT_MS = 10000;
inline constexpr qint64 CLAIM_THUMB_MAX_BYTES = 8LL * 1024 * 1024;
inline constexpr qint64 CLAIM_THUMB_PIXEL_BYTES = 128LL * 1024 * 1024;

void build_rank_wait(App& app, QWidget* page);
void rank_wait_select(App& app, const QString& id);
// The claim's id as text (numbers without a fraction), for the pick.
QString claim_id(const QJsonObject& claim);

// A typed party: "·" counts as ",", parts stripped, blank ones dropped.
QStringList party_parts(const QString& text);
// The party text of a decision as FullNicks: "·" counts as ",", blank parts dropped, bare names
// take the submitter's server code.
QStringList claim_party(const QString& text, const QString& submitter);
// Accepts with the party text, or asks for the reason of a refusal.
void rank_decide(App& app, const QJsonObject& claim, bool ok, const QString& party);

// Fetches the named screenshot into the label: "받지 못함" when that fails, "그림 없음" for a
// name that makes no address.
void fight_thumb(App& app, QLabel* label, const QString& name);
// Decodes fetched bytes into an RGB picture fitted within the thumbnail box; a null picture and
// the reason on failure. Safe off the main thread.
QImage thumb_decode(const QByteArray& bytes, QString* error);
// Stops the decode pool: queued decodes are dropped, running ones finish.
void thumbs_stop();

// Router branches.
void got_rank_wait(App& app, const QJsonObject& ev);
void got_rank_wait_count(App& app, const QJsonObject& ev);

}  // namespace dorzan
