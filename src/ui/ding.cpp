#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <numbers>

#include "ui/platform_services.h"

namespace dorzan {

namespace {
constexpr int DING_RATE = 22050;
constexpr int DING_SAMPLES = 7056;    // 0.32 s
constexpr double DING_SPLIT = 0.080;  // first note's length
constexpr double DING_LOW = 1320.0, DING_HIGH = 1760.0;

void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// Linear ramp from 0 at a to 1 at b (or down when a > b), clamped.
double ramp(double t, double a, double b) {
    return std::clamp((t - a) / (b - a), 0.0, 1.0);
}

double ding_sample(double t) {
    const double xfade = 0.004, end = static_cast<double>(DING_SAMPLES) / DING_RATE;
    // The low note starts softly and hands over to the high note in a short crossfade, so nothing clicks.
    const double low = ramp(t, 0.0, 0.003) * (1.0 - ramp(t, DING_SPLIT - xfade, DING_SPLIT));
    const double high = ramp(t, DING_SPLIT - xfade, DING_SPLIT) * std::exp(-(t - DING_SPLIT) / 0.075) *
                        (1.0 - ramp(t, end - 0.012, end));
    const double w = 2.0 * std::numbers::pi;
    return 0.5 * (low * std::sin(w * DING_LOW * t) + high * std::sin(w * DING_HIGH * t));
}
}  // namespace

QByteArray ding_wav() {
    const quint32 data_bytes = DING_SAMPLES * 2;
    QByteArray b;
    b.reserve(44 + static_cast<int>(data_bytes));
    b.append("RIFF", 4);
    put32(b, 36 + data_bytes);
    b.append("WAVEfmt ", 8);
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, DING_RATE);
    put32(b, DING_RATE * 2);  // bytes a second
    put16(b, 2);              // bytes a frame
    put16(b, 16);
    b.append("data", 4);
    put32(b, data_bytes);
    for (int i = 0; i < DING_SAMPLES; ++i) {
        const double v = ding_sample(static_cast<double>(i) / DING_RATE);
        put16(b, static_cast<quint16>(static_cast<qint16>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0))));
    }
    return b;
}

QString ding_file() {
    return base_dir() + "/" + QString::fromUtf8(DING_FILE_NAME);
}

void play_ding() {
    const QString path = ding_file();
    if (!QFileInfo::exists(path)) {
        // Written under a temporary name and renamed, so a torn file cannot silence the chime for good.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(ding_wav()) < 0 || !f.commit()) {
            diag(QString::fromUtf8("알림음을 내지 못했습니다 : %1").arg(f.errorString()));
            return;
        }
    }
    platform().play_wav_async(path);
}

}  // namespace dorzan
