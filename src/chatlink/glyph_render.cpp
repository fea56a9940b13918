#include "chatlink/glyph_render.h"

#include <ft2build.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include FT_ADVANCES_H
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "chatlink/glyf_records.h"
#include "chatlink/reader.h"

namespace dorzan {

int WidthGroup::index_of(char32_t c) const {
    auto p = chars.find(c);
    return p == std::u32string::npos ? -1 : int(p);
}

void WidthGroup::squeeze(bool in_place) {
    if (!ink.empty() || mat.empty()) return;
    const int d = mat.cols;
    std::vector<char> used(size_t(d), 0);
    for (int i = 0; i < mat.rows; ++i) {
        const float* row = mat.ptr<float>(i);
        for (int k = 0; k < d; ++k) used[size_t(k)] |= row[k] != 0.f;
    }
    std::vector<int> keep;
    for (int k = 0; k < d; ++k)
        if (used[size_t(k)]) keep.push_back(k);
    // Nothing to gain when (nearly) every pixel is inked somewhere; keep one pixel at least so the
    // products keep their shape.
    if (keep.empty()) keep.push_back(0);
    if (keep.size() * 10 > size_t(d) * 9) return;
    cv::Mat out(mat.rows, int(keep.size()), CV_32F);
    for (int i = 0; i < mat.rows; ++i) {
        const float* row = mat.ptr<float>(i);
        float* o = out.ptr<float>(i);
        for (size_t j = 0; j < keep.size(); ++j) o[j] = row[keep[j]];
    }
    pmat = out;
    if (in_place) mat = out;
    ink = std::move(keep);
}

// Renderers that differ only in their own vertical offset (the four offset readers) render the
// same shifted glyphs; the shifted image depends only on font, size and hinting, so they share it.
// Rare sets a rendering keeps beyond those in use: one per reading offset.
constexpr size_t RARE_KEPT = 4;

struct G::Shared {
    std::mutex lock;
    // Each character's renders by shift, made by any renderer of the rendering.
    std::unordered_map<char32_t, std::vector<std::pair<Shift, cv::Mat>>> img;
    // The rare syllables' groups by vertical offset (26.6 units): made once, whatever the bank.
    std::mutex rare_lock;
    std::map<int, std::shared_ptr<const std::vector<WidthGroup>>> rare;
};

namespace {

std::shared_ptr<G::Shared> shared_renders(const QString& path, int size, const QString& hint,
                                          const std::string& fit) {
    static std::mutex lock;
    static std::map<std::tuple<QString, int, QString, std::string>, std::weak_ptr<G::Shared>> all;
    std::lock_guard lk(lock);
    auto& w = all[std::make_tuple(path, size, hint, fit)];
    auto s = w.lock();
    if (!s) {
        s = std::make_shared<G::Shared>();
        w = s;
    }
    return s;
}

struct FontFile {
    qint64 size = 0;
    QDateTime when;
    QByteArray bytes;
    QByteArray digest;  // of bytes, made on first need
};
std::mutex font_lock;
std::map<QString, FontFile>& font_files() {
    static std::map<QString, FontFile> all;
    return all;
}

// The bytes of a font file, read once and shared by every renderer of it (FreeType reads the
// face from them for the renderer's whole life): a link makes dozens of renderers of one font.
QByteArray font_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("font file cannot be read: " + path.toStdString());
    const QFileInfo info(f);
    std::lock_guard lk(font_lock);
    FontFile& e = font_files()[path];
    if (e.bytes.isNull() || e.size != info.size() || e.when != info.lastModified()) {
        e.bytes = f.readAll();
        e.size = info.size();
        e.when = info.lastModified();
        e.digest.clear();
    }
    return e.bytes;
}

std::mutex rare_dir_lock;
QString& rare_dir_ref() {
    static QString dir;
    return dir;
}

// Files a folder keeps: the rare sets and the Readers' own templates of the reading offsets of the
// rendering in use and of one more.
constexpr int RARE_FILES = 16;
constexpr char RARE_MAGIC[8] = {'D', 'Z', 'R', 'A', 'R', 'E', 1, '\n'};

// A quick 64-bit sum of a file's bytes, to tell a torn or altered file from a whole one.
uint64_t check_sum(const char* p, size_t n) {
    constexpr uint64_t K1 = 0x9E3779B97F4A7C15ull, K2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t h[4] = {K1, K2, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
    auto mix = [](uint64_t a, uint64_t w) {
        a ^= w * K2;
        a = (a << 31) | (a >> 33);
        return a * K1;
    };
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; ++l) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * size_t(l), 8);
            h[l] = mix(h[l], w);
        }
    uint64_t t = n;
    for (; i < n; ++i) t = mix(t, uint8_t(p[i]));
    for (uint64_t v : h) t = mix(t, v);
    return t ^ (t >> 29);
}

template <typename T>
void put(QByteArray& out, T v) {
    const T le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

// Reads a T at `at` if the bytes hold one.
template <typename T>
bool take(const QByteArray& in, qsizetype& at, T& v) {
    if (at < 0 || in.size() - at < qsizetype(sizeof(T))) return false;
    T le;
    std::memcpy(&le, in.constData() + at, sizeof le);
    v = qFromLittleEndian(le);
    at += qsizetype(sizeof(T));
    return true;
}

// A digest of a font's bytes (their size and quick sum), once per read of the file.
QByteArray font_digest(const QString& path, const QByteArray& bytes) {
    {
        std::lock_guard lk(font_lock);
        auto it = font_files().find(path);
        if (it != font_files().end() && it->second.bytes.constData() == bytes.constData() &&
            !it->second.digest.isEmpty())
            return it->second.digest;
    }
    const QByteArray d =
        QByteArray::number(bytes.size()) + ':' +
        QByteArray::number(qulonglong(check_sum(bytes.constData(), size_t(bytes.size()))), 16);
    std::lock_guard lk(font_lock);
    auto it = font_files().find(path);
    if (it != font_files().end() && it->second.bytes.constData() == bytes.constData()) it->second.digest = d;
    return d;
}

// The file in `dir` of the set that `key` names.
QString set_file(const QString& dir, const QByteArray& key) {
    return QDir(dir).filePath(
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32)) +
        ".rare");
}

}  // namespace

void set_rare_dir(const QString& dir) {
    std::lock_guard lk(rare_dir_lock);
    rare_dir_ref() = dir;
}

QString rare_dir() {
    std::lock_guard lk(rare_dir_lock);
    return rare_dir_ref();
}

std::optional<G::Coverage> read_rare_file(const QString& file, const QByteArray& key, size_t n, int H,
                                          int size) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Nothing larger than the widest templates allowed below could be a whole file.
    const qint64 most = qint64(n) * (8 + qint64(H) * (4 * size + 16)) + key.size() + 64;
    if (f.size() > most || f.size() < 40) return std::nullopt;
    const QByteArray in = f.readAll();
    if (in.size() != f.size()) return std::nullopt;
    uint64_t sum = 0;
    qsizetype end = in.size() - 8;
    if (!take(in, end, sum) || sum != check_sum(in.constData(), size_t(in.size() - 8))) return std::nullopt;
    if (std::memcmp(in.constData(), RARE_MAGIC, sizeof RARE_MAGIC) != 0) return std::nullopt;
    qsizetype at = sizeof RARE_MAGIC;
    uint32_t key_len = 0, count = 0;
    if (!take(in, at, key_len) || key_len != uint32_t(key.size()) || in.size() - at < qsizetype(key_len))
        return std::nullopt;
    if (std::memcmp(in.constData() + at, key.constData(), key_len) != 0) return std::nullopt;
    at += qsizetype(key_len);
    if (!take(in, at, count) || count != n) return std::nullopt;
    G::Coverage cov;
    cov.widths.resize(n);
    cov.ok.resize(n);
    uint64_t px = 0;
    for (size_t i = 0; i < n; ++i) {
        uint16_t w = 0;
        if (!take(in, at, w) || w > 4 * size + 16) return std::nullopt;
        cov.widths[i] = w;
        px += uint64_t(H) * w;
    }
    for (size_t i = 0; i < n; ++i) {
        uint8_t ok = 0;
        if (!take(in, at, ok) || ok > 1) return std::nullopt;
        cov.ok[i] = ok;
    }
    uint64_t px_len = 0;
    if (!take(in, at, px_len) || px_len != px || uint64_t(in.size() - 8 - at) != px_len) return std::nullopt;
    cov.px.assign(in.constData() + at, in.constData() + at + qsizetype(px_len));
    return cov;
}

bool write_rare_file(const QString& file, const QByteArray& key, const G::Coverage& cov) {
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath())) return false;
    QByteArray out;
    out.reserve(qsizetype(cov.px.size() + 3 * cov.widths.size()) + key.size() + 64);
    out.append(RARE_MAGIC, sizeof RARE_MAGIC);
    put(out, uint32_t(key.size()));
    out.append(key);
    put(out, uint32_t(cov.widths.size()));
    for (int w : cov.widths) put(out, uint16_t(w));
    for (unsigned char ok : cov.ok) put(out, uint8_t(ok));
    put(out, uint64_t(cov.px.size()));
    out.append(reinterpret_cast<const char*>(cov.px.data()), qsizetype(cov.px.size()));
    put(out, check_sum(out.constData(), size_t(out.size())));
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) return false;
    if (!f.commit()) return false;
    // The oldest sets leave first; the one just written stays.
    const QFileInfoList all =
        QDir(info.absolutePath()).entryInfoList({QStringLiteral("*.rare")}, QDir::Files, QDir::Time);
    int kept = 0;
    for (const QFileInfo& e : all) {
        if (e.fileName() == info.fileName() || ++kept <= RARE_FILES - 1) continue;
        QFile::remove(e.absoluteFilePath());
    }
    return true;
}

int round_even(double v) {
    return int(std::nearbyint(v));
}

bool RenderFit::neutral() const {
    return *this == RenderFit{};
}

bool RenderFit::shape_neutral() const {
    RenderFit shape = *this;
    shape.pen = RenderFit{}.pen;
    return shape.neutral();
}

float RenderFit::at(float cov) const {
    const float u = std::clamp(cov, 0.f, 1.f) * (KNOTS - 1);
    const int k = std::min(int(u), KNOTS - 2);
    const float f = u - float(k);
    return curve[size_t(k)] * (1 - f) + curve[size_t(k) + 1] * f;
}

std::string RenderFit::key() const {
    if (shape_neutral()) return {};
    std::string k(reinterpret_cast<const char*>(curve.data()), sizeof(float) * curve.size());
    k.append(reinterpret_cast<const char*>(&blur), sizeof blur);
    k.append(reinterpret_cast<const char*>(&sx), sizeof sx);
    if (plain_adv) k.push_back('p');
    if (scale != 1.f) {
        k.push_back('s');
        k.append(reinterpret_cast<const char*>(&scale), sizeof scale);
    }
    return k;
}

int hint_flags(const QString& hint) {
    if (hint == "light") return FT_LOAD_TARGET_LIGHT;
    if (hint == "normal") return FT_LOAD_TARGET_NORMAL;
    if (hint == "mono") return FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    return FT_LOAD_NO_HINTING;
}

struct G::Parts {
    GlyfTable glyf;
    struct Part {
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<short> ends;
        int flags = 0;
        FT_BBox box{};
        bool ok = false;
    };
    std::unordered_map<FT_UInt, Part> of;
    // The glyph being joined and its bitmap, kept between glyphs.
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    int flags = 0;
    FT_Pos x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // its box in whole pixels
    std::vector<unsigned char> bitmap;
};

G::G(const QString& font_path, int size_, double sy_, const QString& hint_, const RenderFit& fit_)
    : size(size_),
      sy(sy_),
      H(round_even(1.3 * size_)),
      base(round_even(0.95 * size_)),
      hint(hint_),
      path(font_path),
      fit(fit_) {
    data_ = font_bytes(font_path);
    if (FT_Init_FreeType(&lib_)) throw std::runtime_error("FreeType cannot start");
    if (FT_New_Memory_Face(lib_, reinterpret_cast<const FT_Byte*>(data_.constData()), FT_Long(data_.size()),
                           0, &face_)) {
        FT_Done_FreeType(lib_);
        throw std::runtime_error("FreeType cannot open " + font_path.toStdString());
    }
    // A scaled fit renders at the game's own size; the advances and templates are stretched after.
    const int px = fit.scale != 1.f ? std::max(1, round_even(size / double(fit.scale))) : size;
    if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(px))) {
        FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
        throw std::runtime_error("FreeType cannot size " + font_path.toStdString());
    }
    flags_ = hint_flags(hint);
    shared_ = shared_renders(path, size, hint, fit.key());
}

G::~G() {
    FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
}

const Advances::Adv* Advances::find(char32_t c) const {
    if (!hangul_.empty() && c >= FIRST && c <= LAST) {
        const Adv& a = hangul_[c - FIRST];
        return a.px == INT_MIN ? nullptr : &a;
    }
    auto it = other_.find(c);
    return it == other_.end() ? nullptr : &it->second;
}

const Advances::Adv& Advances::note(char32_t c, Adv a) {
    if (!hangul_.empty() && c >= FIRST && c <= LAST) {
        Adv& have = hangul_[c - FIRST];
        if (have.px == INT_MIN) have = a;
        return have;
    }
    return other_.emplace(c, a).first->second;
}

void Advances::expect(size_t n) {
    // A few hundred nodes cost about what the array does.
    constexpr size_t DENSE_FROM = 512;
    if (n < DENSE_FROM || !hangul_.empty()) return;
    hangul_.assign(size_t(LAST - FIRST) + 1, Adv{INT_MIN, 0});
    for (auto it = other_.begin(); it != other_.end();)
        if (it->first >= FIRST && it->first <= LAST) {
            hangul_[it->first - FIRST] = it->second;
            it = other_.erase(it);
        } else {
            ++it;
        }
}

int G::adv(char32_t c) {
    if (const Advances::Adv* a = advs_.find(c)) return a->px;
    int w = 0;
    if (fit.plain_adv) {
        w = plain_adv(c);
    } else {
        FT_Set_Transform(face_, nullptr, nullptr);
        if (!FT_Load_Char(face_, c, flags_)) w = int((face_->glyph->advance.x + 63) >> 6);
    }
    return note_adv(c, w);
}

int G::note_adv(char32_t c, int w) {
    return advs_.note(c, {scaled_adv(w), scaled() ? int(std::lround(4 * w * double(fit.scale))) : 4 * w}).px;
}

int G::step4(char32_t c) {
    if (const Advances::Adv* a = advs_.find(c)) return a->quarters;
    adv(c);
    return advs_.find(c)->quarters;
}

int G::plain_adv(char32_t c) {
    // From the metrics alone, so the glyph slot keeps what was just rendered; 16.16 to 26.6 first,
    // then up to whole pixels as a loaded glyph's advance is.
    FT_Fixed a = 0;
    const FT_UInt gi = FT_Get_Char_Index(face_, c);
    if (!gi || FT_Get_Advance(face_, gi, FT_LOAD_NO_HINTING, &a)) return 0;
    return int(((a + 512) / 1024 + 63) >> 6);
}

const cv::Mat& G::img(char32_t c, double sx) {
    return img(c, sx, sy);
}

namespace {

// The template a character's list holds at shift s, or null.
template <class List>
auto at_shift(const List& list, std::pair<int, int> s) -> decltype(&list.front().second) {
    for (const auto& e : list)
        if (e.first == s) return &e.second;
    return nullptr;
}

}  // namespace

const cv::Mat* G::cached(const Key& key) {
    const Shift s{std::get<1>(key), std::get<2>(key)};
    const cv::Mat* t = nullptr;
    cached_all(std::get<0>(key), &s, 1, &t);
    return t;
}

void G::cached_all(char32_t c, const Shift* at, size_t n, const cv::Mat** out) {
    size_t left = 0;
    auto it = img_.find(c);
    for (size_t i = 0; i < n; ++i) {
        if (it != img_.end())
            if (auto t = at_shift(it->second, at[i])) out[i] = *t;
        left += !out[i];
    }
    if (!left) return;
    std::lock_guard lk(shared_->lock);
    auto sh = shared_->img.find(c);
    if (sh == shared_->img.end()) return;
    for (size_t i = 0; i < n; ++i)
        if (!out[i])
            if (auto t = at_shift(sh->second, at[i])) out[i] = &own(c, at[i], *t);
}

const cv::Mat& G::own(char32_t c, Shift s, cv::Mat t) {
    auto& mine = img_[c];
    if (auto have = at_shift(mine, s)) return **have;
    const cv::Mat& m = kept_.emplace_back(std::move(t));
    mine.emplace_back(s, &m);
    return m;
}

namespace {

// Room in a hash table for n entries in all: a set of thousands grows it once rather than
// rehashing it a dozen times. A table already that large is left as it is (reserve could shrink it).
template <class Map>
void room_for(Map& m, size_t n) {
    if (double(m.bucket_count()) * double(m.max_load_factor()) < double(n)) m.reserve(n);
}

}  // namespace

void G::expect_imgs(size_t n) {
    room_for(img_, img_.size() + n);
    std::lock_guard lk(shared_->lock);
    room_for(shared_->img, shared_->img.size() + n);
}

const cv::Mat& G::keep(const Key& key, cv::Mat t) {
    const Shift s{std::get<1>(key), std::get<2>(key)};
    const cv::Mat* out = nullptr;
    keep_all(std::get<0>(key), &s, &t, 1, &out);
    return *out;
}

void G::keep_all(char32_t c, const Shift* at, cv::Mat* made, size_t n, const cv::Mat** out) {
    {
        std::lock_guard lk(shared_->lock);
        auto& all = shared_->img[c];
        for (size_t k = 0; k < n; ++k)
            if (!at_shift(all, at[k])) all.emplace_back(at[k], made[k]);
    }
    for (size_t k = 0; k < n; ++k) out[k] = &own(c, at[k], std::move(made[k]));
}

namespace {

// Each coverage byte's template value (the byte over 255 in single precision) and its square in
// double precision, as the energies sum them.
struct Levels {
    std::array<float, 256> value;
    std::array<double, 256> square;
    Levels() {
        for (int b = 0; b < 256; ++b) {
            value[size_t(b)] = b / 255.0f;
            square[size_t(b)] = double(value[size_t(b)]) * value[size_t(b)];
        }
    }
};
const Levels& byte_levels() {
    static const Levels levels;
    return levels;
}

// A bitmap laid in an H × W template with its first row at template row `top` and its first
// column at `left`; each pixel's coverage (a monochrome pixel counts as 255) through `as`.
template <class T, class As>
void lay_bitmap(const FT_Bitmap& bm, int left, int top, int H, T* dst, int W, As as) {
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    // The bitmap's rows and columns inside the template, clipped once rather than per pixel.
    const int r0 = std::max(0, -top), r1 = std::min(int(bm.rows), H - top);
    const int c0 = std::max(0, -left), c1 = std::min(int(bm.width), W - left);
    for (int r = r0; r < r1; ++r) {
        const unsigned char* src = bm.buffer + std::ptrdiff_t(r) * bm.pitch;
        T* row = dst + std::ptrdiff_t(top + r) * W;
        if (mono)
            for (int col = c0; col < c1; ++col)
                row[left + col] = as((src[col / 8] & (0x80 >> (col % 8))) ? 255 : 0);
        else
            for (int col = c0; col < c1; ++col) row[left + col] = as(src[col]);
    }
}

// The glyph slot's bitmap at its place from the pen and the baseline.
template <class T, class As>
void lay_slot(const FT_GlyphSlot g, int base, int H, T* dst, int W, As as) {
    lay_bitmap(g->bitmap, g->bitmap_left, base - g->bitmap_top, H, dst, W, as);
}

}  // namespace

void G::place_slot(float* dst, int W) const {
    const Levels& levels = byte_levels();
    lay_slot(face_->glyph, base, H, dst, W, [&](unsigned char v) { return levels.value[v]; });
    apply_fit(dst, W);
}

void G::place_scaled(float* dst, int W, int dx, int dy) const {
    const FT_GlyphSlot g = face_->glyph;
    const FT_Bitmap& bm = g->bitmap;
    const int bw = int(bm.width), bh = int(bm.rows);
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    auto at = [&](int col, int r) -> float {
        if (col < 0 || col >= bw || r < 0 || r >= bh) return 0.f;
        const unsigned char* src = bm.buffer + std::ptrdiff_t(r) * bm.pitch;
        return mono ? ((src[col / 8] & (0x80 >> (col % 8))) ? 1.f : 0.f) : src[col] / 255.0f;
    };
    // Pixel centres map as a bilinear resize of the whole frame maps them; the pen and the
    // baseline keep their place in the template.
    const double s = fit.scale, ox = dx / 64.0, oy = base - dy / 64.0;
    std::vector<int> c0(static_cast<size_t>(W));
    std::vector<float> wx(static_cast<size_t>(W));
    for (int x = 0; x < W; ++x) {
        const double fx = (x + 0.5 - ox) / s - 0.5 - g->bitmap_left;
        c0[size_t(x)] = int(std::floor(fx));
        wx[size_t(x)] = float(fx - std::floor(fx));
    }
    for (int y = 0; y < H && bw > 0; ++y) {
        const double fy = (y + 0.5 - oy) / s - 0.5 + g->bitmap_top;
        const int r0 = int(std::floor(fy));
        if (r0 + 1 < 0 || r0 >= bh) continue;
        const float wy = float(fy - r0);
        float* row = dst + std::ptrdiff_t(y) * W;
        for (int x = 0; x < W; ++x) {
            const int c = c0[size_t(x)];
            if (c + 1 < 0 || c >= bw) continue;
            const float w = wx[size_t(x)];
            row[x] = (1 - wy) * ((1 - w) * at(c, r0) + w * at(c + 1, r0)) +
                     wy * ((1 - w) * at(c, r0 + 1) + w * at(c + 1, r0 + 1));
        }
    }
    apply_fit(dst, W);
}

void G::place_bytes(unsigned char* dst, int W) const {
    lay_slot(face_->glyph, base, H, dst, W, [](unsigned char v) { return v; });
}

void G::apply_fit(float* t, int W) const {
    if (fit.shape_neutral() || W <= 0) return;
    const size_t n = size_t(H) * size_t(W);
    if (fit.blur > 0.05f) {
        // A separable Gaussian inside the template; what falls outside it is lost, as with coverage.
        const int rad = std::max(1, int(std::ceil(3 * fit.blur)));
        std::vector<float> k(size_t(2 * rad + 1));
        float sum = 0;
        for (int i = -rad; i <= rad; ++i)
            sum += k[size_t(i + rad)] = std::exp(-0.5f * i * i / (fit.blur * fit.blur));
        for (float& v : k) v /= sum;
        std::vector<float> tmp(n, 0.f);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float a = 0;
                for (int i = -rad; i <= rad; ++i)
                    if (x + i >= 0 && x + i < W) a += k[size_t(i + rad)] * t[size_t(y) * W + size_t(x + i)];
                tmp[size_t(y) * W + size_t(x)] = a;
            }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float a = 0;
                for (int i = -rad; i <= rad; ++i)
                    if (y + i >= 0 && y + i < H) a += k[size_t(i + rad)] * tmp[size_t(y + i) * W + size_t(x)];
                t[size_t(y) * W + size_t(x)] = a;
            }
    }
    for (size_t i = 0; i < n; ++i) t[i] = fit.at(t[i]);
}

int G::slot_adv(char32_t c) {
    // The advance does not depend on the shift, so a first render also gives it.
    if (const Advances::Adv* a = advs_.find(c)) return a->px;
    return note_adv(c, fit.plain_adv ? plain_adv(c) : int((face_->glyph->advance.x + 63) >> 6));
}

namespace {

// An empty template, zeroed by hand: Mat::zeros goes through a matrix expression, which costs
// more than the render of a small glyph's shift.
cv::Mat zero_template(int rows, int cols) {
    cv::Mat t(rows, cols, CV_32F);
    if (!t.empty()) std::memset(t.data, 0, t.total() * t.elemSize());
    return t;
}

}  // namespace

cv::Mat G::from_slot(char32_t c) {
    cv::Mat t = zero_template(H, slot_adv(c));
    place_slot(t.ptr<float>(), t.cols);
    return t;
}

cv::Mat G::from_slot(char32_t c, int dx, int dy) {
    cv::Mat t = zero_template(H, slot_adv(c));
    place_scaled(t.ptr<float>(), t.cols, dx, dy);
    return t;
}

const cv::Mat& G::img(char32_t c, double sx, double sy_) {
    // FreeType takes the shift in 26.6 units, truncated toward zero.
    const int dx = dx_of(sx), dy = int(sy_ * 64);
    const Key key{c, dx, dy};
    if (const cv::Mat* t = cached(key)) return *t;
    if (scaled()) {
        // The shift is the resampling's: the game places its glyphs on its own pixel grid.
        FT_Set_Transform(face_, nullptr, nullptr);
        const bool ok = !FT_Load_Char(face_, c, flags_ | FT_LOAD_RENDER);
        return keep(key, ok ? from_slot(c, dx, dy) : zero_template(H, adv(c)));
    }
    FT_Vector delta{dx, dy};
    FT_Set_Transform(face_, nullptr, &delta);
    const bool ok = !FT_Load_Char(face_, c, flags_ | FT_LOAD_RENDER);
    FT_Set_Transform(face_, nullptr, nullptr);
    return keep(key, ok ? from_slot(c) : zero_template(H, adv(c)));
}

std::vector<const cv::Mat*> G::imgs(char32_t c, const std::vector<std::pair<double, double>>& shifts) {
    std::vector<const cv::Mat*> out(shifts.size(), nullptr);
    std::vector<Shift> at(shifts.size());
    for (size_t i = 0; i < shifts.size(); ++i) at[i] = {dx_of(shifts[i].first), int(shifts[i].second * 64)};
    cached_all(c, at.data(), at.size(), out.data());
    std::vector<size_t> missing;
    for (size_t i = 0; i < shifts.size(); ++i)
        if (!out[i]) missing.push_back(i);
    if (missing.empty()) return out;
    // One load, then each shift renders a translated copy of the outline: the same outline and
    // bitmap as a load with that translation set, without loading the glyph again.
    FT_Set_Transform(face_, nullptr, nullptr);
    if (scaled()) {
        // One render, resampled at each shift.
        const bool ok = !FT_Load_Char(face_, c, flags_ | FT_LOAD_RENDER);
        for (size_t i : missing) {
            const Key key{c, dx_of(shifts[i].first), int(shifts[i].second * 64)};
            out[i] =
                &keep(key, ok ? from_slot(c, std::get<1>(key), std::get<2>(key)) : zero_template(H, adv(c)));
        }
        return out;
    }
    const FT_GlyphSlot g = face_->glyph;
    if (missing.size() < 2 || FT_Load_Char(face_, c, flags_) || g->format != FT_GLYPH_FORMAT_OUTLINE) {
        for (size_t i : missing) out[i] = &img(c, shifts[i].first, shifts[i].second);
        return out;
    }
    const int w = slot_adv(c);
    const std::vector<FT_Vector> points(g->outline.points, g->outline.points + g->outline.n_points);
    const auto mode = FT_Render_Mode(FT_LOAD_TARGET_MODE(flags_));
    // The shifts' templates are rows of one matrix: one allocation for all of them.
    const cv::Mat block = zero_template(int(missing.size()) * H, w);
    std::vector<Shift> new_at(missing.size());
    std::vector<cv::Mat> made(missing.size());
    for (size_t k = 0; k < missing.size(); ++k) {
        const Shift s = new_at[k] = at[missing[k]];
        std::copy(points.begin(), points.end(), g->outline.points);
        FT_Outline_Translate(&g->outline, s.first, s.second);
        g->format = FT_GLYPH_FORMAT_OUTLINE;
        made[k] = block.rowRange(int(k) * H, int(k + 1) * H);
        if (!FT_Render_Glyph(g, mode) && w > 0) place_slot(made[k].ptr<float>(), w);
    }
    std::vector<const cv::Mat*> kept(missing.size());
    keep_all(c, new_at.data(), made.data(), missing.size(), kept.data());
    for (size_t k = 0; k < missing.size(); ++k) out[missing[k]] = kept[k];
    return out;
}

cv::Mat G::draw(const std::u32string& text) {
    int total = 0;
    for (char32_t c : text) total += adv(c);
    cv::Mat out = cv::Mat::zeros(H, total + 2, CV_32F);
    int x = 0;
    for (char32_t c : text) {
        const cv::Mat& t = img(c);
        if (t.cols > 0) {
            cv::Mat dst = out(cv::Rect(x, 0, t.cols, H));
            cv::max(dst, t, dst);
        }
        x += t.cols;
    }
    return out;
}

std::vector<WidthGroup> G::assemble(const std::u32string& chars, const std::vector<int>& widths,
                                    const std::vector<const float*>& px) const {
    std::vector<WidthGroup> out;
    std::vector<std::vector<const float*>> rows;
    std::unordered_map<int, size_t> at;
    for (size_t i = 0; i < chars.size(); ++i) {
        auto it = at.find(widths[i]);
        if (it == at.end()) {
            it = at.emplace(widths[i], out.size()).first;
            out.push_back({});
            out.back().w = widths[i];
            rows.emplace_back();
        }
        out[it->second].chars.push_back(chars[i]);
        rows[it->second].push_back(px[i]);
    }
    for (size_t gi = 0; gi < out.size(); ++gi) {
        WidthGroup& g = out[gi];
        const int n = int(g.chars.size()), d = H * g.w;
        g.mat.create(n, d, CV_32F);  // every row is written whole below
        g.energy.assign(n, 0.f);
        for (int i = 0; i < n; ++i) {
            const float* s = rows[gi][size_t(i)];
            float* row = g.mat.ptr<float>(i);
            double e = 0;
            for (int k = 0; k < d; ++k) {
                row[k] = s[k];
                e += double(s[k]) * s[k];
            }
            g.energy[i] = float(e);
        }
    }
    return out;
}

std::vector<WidthGroup> G::groups(const std::u32string& chars) {
    std::vector<int> widths;
    std::vector<const float*> px;
    if (scaled()) return groups_quarter(chars);
    expect_imgs(chars.size());
    for (char32_t c : chars) {
        // Rendering first: a first render also gives the advance, so the glyph loads once.
        const cv::Mat& t = img(c);
        widths.push_back(adv(c));
        px.push_back(t.ptr<float>());
    }
    return assemble(chars, widths, px);
}

std::vector<WidthGroup> G::groups_kept(const std::u32string& chars) {
    const QString dir = rare_dir();
    if (scaled() || dir.isEmpty()) return groups(chars);
    const int dx = dx_of(0), dy = int(sy * 64);
    auto have = [&](char32_t c) { return cached(Key{c, dx, dy}) != nullptr; };
    if (std::all_of(chars.begin(), chars.end(), have)) return groups(chars);
    // The key names the characters too, in their order: the file holds them one after another.
    const QByteArray key =
        rare_key() + "\nset " + QByteArray::number(qulonglong(chars.size())) + ' ' +
        QByteArray::number(qulonglong(check_sum(reinterpret_cast<const char*>(chars.data()),
                                                chars.size() * sizeof(char32_t))),
                           16);
    const QString file = set_file(dir, key);
    std::optional<Coverage> cov = read_rare_file(file, key, chars.size(), H, size);
    if (cov) {
        // The advances are the file's, as a render gives them.
        for (size_t i = 0; i < chars.size(); ++i) note_adv(chars[i], cov->widths[i]);
    } else {
        cov = coverage(chars);
        write_rare_file(file, key, *cov);
    }
    expect_imgs(chars.size());
    size_t off = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const int w = cov->widths[i];
        if (!have(chars[i])) {
            cv::Mat t(H, w, CV_32F);
            template_of(*cov, i, cov->px.data() + off, t.ptr<float>());
            keep(Key{chars[i], dx, dy}, std::move(t));
        }
        off += size_t(H) * size_t(w);
    }
    return groups(chars);
}

std::vector<WidthGroup> G::groups_quarter(const std::u32string& chars) {
    struct Bucket {
        std::u32string chars;
        std::vector<size_t> at;
    };
    std::map<std::pair<int, int>, Bucket> by;  // (step, phase)
    std::vector<float> all;
    FT_Set_Transform(face_, nullptr, nullptr);
    for (char32_t c : chars) {
        const bool ok = !FT_Load_Char(face_, c, flags_ | FT_LOAD_RENDER);
        if (ok) slot_adv(c);
        const int s = step4(c);
        if (s <= 0) continue;
        for (int k = 0; k < 4; ++k) {
            const int w = (k + s) / 4;
            const size_t off = all.size();
            all.resize(off + size_t(H) * size_t(w), 0.f);
            if (ok) place_scaled(all.data() + off, w, dx_of((k - QUARTER_BIAS) / 4.0), int(sy * 64));
            Bucket& b = by[{s, k}];
            b.chars.push_back(c);
            b.at.push_back(off);
        }
    }
    std::vector<WidthGroup> out;
    for (const auto& [key, b] : by) {
        const int w = (key.second + key.first) / 4;
        std::vector<const float*> px;
        for (size_t off : b.at) px.push_back(all.data() + off);
        std::vector<WidthGroup> one = assemble(b.chars, std::vector<int>(b.chars.size(), w), px);
        one.front().step = key.first;
        one.front().phase = key.second;
        out.push_back(std::move(one.front()));
    }
    return out;
}

bool G::load_whole(char32_t c, long dx, long dy) {
    FT_Vector delta{dx, dy};
    FT_Set_Transform(face_, nullptr, &delta);
    const bool ok = !FT_Load_Char(face_, c, flags_ | FT_LOAD_RENDER);
    FT_Set_Transform(face_, nullptr, nullptr);
    return ok;
}

void G::add_whole(char32_t c, long dx, long dy, Coverage& cov) {
    const bool ok = load_whole(c, dx, dy);
    const int w = ok ? slot_adv(c) : adv(c);
    const size_t off = cov.px.size();
    cov.px.resize(off + size_t(H) * size_t(w), 0);
    if (ok) place_bytes(cov.px.data() + off, w);
    cov.widths.push_back(w);
    cov.ok.push_back(ok);
}

bool G::join_coverage(const std::u32string& chars, long dx, long dy, Coverage& cov) {
    // Advances taken from the metrics are kept only once the whole set has held.
    std::vector<std::pair<char32_t, int>> advances;
    struct Drop {
        std::unique_ptr<Parts>& parts;
        ~Drop() { parts.reset(); }  // megabytes a set: held only while one is rendered
    } drop{parts_};
    advs_.expect(chars.size());
    size_t joined = 0;
    for (char32_t c : chars) {
        if (!compose(c, dx, dy)) {
            add_whole(c, dx, dy, cov);
            continue;
        }
        // Unhinted, the advance FT_Get_Advance gives is the loaded glyph's.
        const Advances::Adv* a = advs_.find(c);
        const int w = a ? a->px : plain_adv(c);
        const size_t off = cov.px.size();
        cov.px.resize(off + size_t(H) * size_t(w), 0);
        if (!composed_bytes(cov.px.data() + off, w)) {
            cov.px.resize(off);
            add_whole(c, dx, dy, cov);
            continue;
        }
        if (!a) advances.emplace_back(c, w);
        cov.widths.push_back(w);
        cov.ok.push_back(1);
        // Every so often the joined glyph is set beside FreeType's own render of it: a font whose
        // parts FreeType places otherwise (a part's own side bearing, say) is rendered whole.
        if (joined++ % 256 != 0) continue;
        if (!load_whole(c, dx, dy) || (!fit.plain_adv && int((face_->glyph->advance.x + 63) >> 6) != w))
            return false;
        std::vector<unsigned char> whole(size_t(H) * size_t(w), 0);
        place_bytes(whole.data(), w);
        if (!std::equal(whole.begin(), whole.end(), cov.px.begin() + std::ptrdiff_t(off))) return false;
    }
    for (const auto& [c, w] : advances) note_adv(c, w);
    cov.joined = joined > 0;
    return true;
}

G::Coverage G::coverage(const std::u32string& chars) {
    const long dx = dx_of(0), dy = int(sy * 64);
    Coverage cov;
    cov.widths.reserve(chars.size());
    cov.ok.reserve(chars.size());
    cov.px.reserve(chars.size() * size_t(H) * size_t(size + 2));
    if (flags_ == FT_LOAD_NO_HINTING && join_coverage(chars, dx, dy, cov)) return cov;
    cov.widths.clear();
    cov.ok.clear();
    cov.px.clear();
    for (char32_t c : chars) add_whole(c, dx, dy, cov);
    return cov;
}

bool G::compose(char32_t c, long dx, long dy) {
    const FT_UInt gi = FT_Get_Char_Index(face_, c);
    const FT_GlyphSlot g = face_->glyph;
    if (!gi || FT_Long(gi) >= face_->num_glyphs) return false;
    if (!parts_) {
        parts_ = std::make_unique<Parts>();
        parts_->glyf = glyf_table(data_, FT_HAS_MULTIPLE_MASTERS(face_));
    }
    Parts& ps = *parts_;
    // Only the glyph's own record: its parts, their flags and offsets in font units. Read from the
    // table when the font allows: FreeType's loader sets up a whole glyph load for it.
    FT_Set_Transform(face_, nullptr, nullptr);
    std::array<SubGlyph, 8> subs;
    FT_UInt n = 0;
    if (ps.glyf.ok) {
        const int got = composite_of(ps.glyf, gi, subs);
        if (got <= 0) return false;
        n = FT_UInt(got);
    } else {
        if (FT_Load_Glyph(face_, gi, FT_LOAD_NO_RECURSE) || g->format != FT_GLYPH_FORMAT_COMPOSITE)
            return false;
        n = g->num_subglyphs;
        if (n == 0 || n > subs.size()) return false;
        for (FT_UInt i = 0; i < n; ++i) {
            FT_Matrix m;
            if (FT_Get_SubGlyph_Info(g, i, &subs[i].index, &subs[i].flags, &subs[i].x, &subs[i].y, &m))
                return false;
        }
    }
    // Offsets scaled with a part's transform (its flags say how) stay plain without one.
    constexpr FT_UInt plain = FT_SUBGLYPH_FLAG_ARGS_ARE_WORDS | FT_SUBGLYPH_FLAG_ARGS_ARE_XY_VALUES |
                              0x20 /* more components */ | FT_SUBGLYPH_FLAG_USE_MY_METRICS |
                              0x800 /* scaled offset */ | 0x1000 /* unscaled offset */;
    for (FT_UInt i = 0; i < n; ++i) {
        const FT_UInt fl = subs[i].flags;
        // Transformed parts, parts placed by matching points, overlapping parts (rendered another
        // way) and offsets to round to the grid stay FreeType's own.
        if (!(fl & FT_SUBGLYPH_FLAG_ARGS_ARE_XY_VALUES)) return false;
        if (fl & FT_SUBGLYPH_FLAG_ROUND_XY_TO_GRID && (subs[i].x || subs[i].y)) return false;
        if (fl & ~(plain | FT_SUBGLYPH_FLAG_ROUND_XY_TO_GRID)) return false;
    }
    // Each part's outline and control box, and its offset with the pen shift.
    std::array<const Parts::Part*, 8> part{};
    std::array<FT_Vector, 8> at{};
    FT_BBox box{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    size_t points = 0;
    int flags = 0;
    const FT_Fixed xs = face_->size->metrics.x_scale, ys = face_->size->metrics.y_scale;
    for (FT_UInt i = 0; i < n; ++i) {
        auto it = ps.of.find(FT_UInt(subs[i].index));
        if (it == ps.of.end()) {
            Parts::Part made;
            if (!FT_Load_Glyph(face_, FT_UInt(subs[i].index), FT_LOAD_NO_HINTING) &&
                g->format == FT_GLYPH_FORMAT_OUTLINE) {
                const FT_Outline& o = g->outline;
                made.points.assign(o.points, o.points + o.n_points);
                made.tags.assign(o.tags, o.tags + o.n_points);
                made.ends.assign(o.contours, o.contours + o.n_contours);
                made.flags = o.flags;
                FT_Outline_Get_CBox(&o, &made.box);
                made.ok = true;
            }
            it = ps.of.emplace(FT_UInt(subs[i].index), std::move(made)).first;
        }
        const Parts::Part& p = it->second;
        if (!p.ok || (p.flags & FT_OUTLINE_OVERLAP)) return false;
        part[i] = &p;
        at[i] = {FT_MulFix(subs[i].x, xs) + dx, FT_MulFix(subs[i].y, ys) + dy};
        points += p.points.size();
        flags |= p.flags;
        if (p.points.empty()) continue;
        // The control box of the joined outline is its parts' boxes at their offsets.
        box.xMin = std::min(box.xMin, p.box.xMin + at[i].x);
        box.yMin = std::min(box.yMin, p.box.yMin + at[i].y);
        box.xMax = std::max(box.xMax, p.box.xMax + at[i].x);
        box.yMax = std::max(box.yMax, p.box.yMax + at[i].y);
    }
    if (points > size_t(SHRT_MAX)) return false;
    ps.points.resize(points);
    ps.tags.clear();
    ps.ends.clear();
    ps.flags = flags;
    ps.x0 = ps.y0 = ps.x1 = ps.y1 = 0;
    if (points == 0) return true;
    // The box the smooth renderer gives the glyph, its control box out to whole pixels, and the
    // points laid straight into it.
    ps.x0 = box.xMin >> 6;
    ps.y0 = box.yMin >> 6;
    ps.x1 = (box.xMax + 63) >> 6;
    ps.y1 = (box.yMax + 63) >> 6;
    FT_Vector* out = ps.points.data();
    for (FT_UInt i = 0; i < n; ++i) {
        const Parts::Part& p = *part[i];
        const FT_Pos ox = at[i].x - ps.x0 * 64, oy = at[i].y - ps.y0 * 64;
        const auto first = short(out - ps.points.data());
        for (const FT_Vector& v : p.points) *out++ = {v.x + ox, v.y + oy};
        ps.tags.insert(ps.tags.end(), p.tags.begin(), p.tags.end());
        for (short e : p.ends) ps.ends.push_back(short(e + first));
    }
    return true;
}

bool G::composed_bytes(unsigned char* dst, int W) {
    Parts& ps = *parts_;
    const int bw = int(ps.x1 - ps.x0), bh = int(ps.y1 - ps.y0);
    if (ps.points.empty() || bw <= 0 || bh <= 0) return true;
    FT_Outline o{};
    o.n_points = short(ps.points.size());
    o.n_contours = short(ps.ends.size());
    o.points = ps.points.data();
    o.tags = ps.tags.data();
    o.contours = ps.ends.data();
    o.flags = ps.flags;
    FT_Bitmap bm{};
    bm.rows = unsigned(bh);
    bm.width = unsigned(bw);
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    const int left = int(ps.x0), top = base - int(ps.y1);
    // A box inside the template is rendered in place: the rasteriser clips to the box either way,
    // and the template is still zero there. A box that crosses its edges is rendered whole first.
    if (left >= 0 && top >= 0 && left + bw <= W && top + bh <= H) {
        bm.pitch = W;
        bm.buffer = dst + std::ptrdiff_t(top) * W + left;
        return !FT_Outline_Get_Bitmap(lib_, &o, &bm);
    }
    ps.bitmap.assign(size_t(bw) * size_t(bh), 0);
    bm.pitch = bw;
    bm.buffer = ps.bitmap.data();
    if (FT_Outline_Get_Bitmap(lib_, &o, &bm)) return false;
    lay_bitmap(bm, left, top, H, dst, W, [](unsigned char v) { return v; });
    return true;
}

void G::template_of(const Coverage& cov, size_t i, const unsigned char* px, float* t) const {
    const int w = cov.widths[i];
    const size_t n = size_t(H) * size_t(w);
    const Levels& levels = byte_levels();
    for (size_t k = 0; k < n; ++k) t[k] = levels.value[px[k]];
    if (cov.ok[i]) apply_fit(t, w);
}

std::vector<WidthGroup> G::groups_of(const std::u32string& chars, const Coverage& cov) const {
    std::vector<float> all(cov.px.size());
    std::vector<const float*> px;
    px.reserve(chars.size());
    size_t off = 0;
    for (size_t i = 0; i < cov.widths.size(); ++i) {
        template_of(cov, i, cov.px.data() + off, all.data() + off);
        px.push_back(all.data() + off);
        off += size_t(H) * size_t(cov.widths[i]);
    }
    return assemble(chars, cov.widths, px);
}

std::vector<WidthGroup> G::squeezed_of(const std::u32string& chars, const Coverage& cov) const {
    if (!fit.neutral()) {
        std::vector<WidthGroup> out = groups_of(chars, cov);
        for (WidthGroup& grp : out) grp.squeeze(true);
        return out;
    }
    // Without a fit a template is its coverage over 255, and a pixel no row inks is 0 in every
    // row: the matrices are written at the kept pixels only, straight from the bytes, never whole.
    // Leaving out exact zeros changes no energy's sum.
    const Levels& levels = byte_levels();
    std::vector<WidthGroup> out;
    std::vector<std::vector<const unsigned char*>> rows;
    std::unordered_map<int, size_t> at;
    size_t off = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const int w = cov.widths[i];
        auto it = at.find(w);
        if (it == at.end()) {
            it = at.emplace(w, out.size()).first;
            out.push_back({});
            out.back().w = w;
            rows.emplace_back();
        }
        out[it->second].chars.push_back(chars[i]);
        rows[it->second].push_back(cov.px.data() + off);
        off += size_t(H) * size_t(w);
    }
    for (size_t gi = 0; gi < out.size(); ++gi) {
        WidthGroup& g = out[gi];
        const int n = int(g.chars.size()), d = H * g.w;
        std::vector<unsigned char> used(size_t(std::max(d, 0)), 0);
        for (const unsigned char* s : rows[gi])
            for (int k = 0; k < d; ++k) used[size_t(k)] |= s[k];
        std::vector<int> keep;
        for (int k = 0; k < d; ++k)
            if (used[size_t(k)]) keep.push_back(k);
        if (keep.empty()) keep.push_back(0);
        // As squeeze: a (nearly) fully inked group keeps its whole matrix.
        const bool squeezed = d > 0 && keep.size() * 10 <= size_t(d) * 9;
        if (!squeezed) {
            keep.resize(size_t(std::max(d, 0)));
            for (int k = 0; k < d; ++k) keep[size_t(k)] = k;
        }
        g.mat.create(n, int(keep.size()), CV_32F);
        g.energy.assign(size_t(n), 0.f);
        const std::vector<const unsigned char*>& src = rows[gi];
        const size_t m = keep.size();
        for (int i = 0; i < n; ++i) {
            const unsigned char* s = src[size_t(i)];
            float* row = g.mat.ptr<float>(i);
            for (size_t j = 0; j < m; ++j) row[j] = levels.value[s[keep[j]]];
        }
        // Each row's energy summed in pixel order, as assemble sums it; four rows side by side, so
        // the additions of one row need not wait on each other's.
        auto square = [&](const unsigned char* s, size_t j) { return levels.square[s[keep[j]]]; };
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const unsigned char *s0 = src[size_t(i)], *s1 = src[size_t(i) + 1], *s2 = src[size_t(i) + 2],
                                *s3 = src[size_t(i) + 3];
            double e0 = 0, e1 = 0, e2 = 0, e3 = 0;
            for (size_t j = 0; j < m; ++j) {
                e0 += square(s0, j);
                e1 += square(s1, j);
                e2 += square(s2, j);
                e3 += square(s3, j);
            }
            g.energy[size_t(i)] = float(e0);
            g.energy[size_t(i) + 1] = float(e1);
            g.energy[size_t(i) + 2] = float(e2);
            g.energy[size_t(i) + 3] = float(e3);
        }
        for (; i < n; ++i) {
            double e = 0;
            for (size_t j = 0; j < m; ++j) e += square(src[size_t(i)], j);
            g.energy[size_t(i)] = float(e);
        }
        if (squeezed) {
            g.pmat = g.mat;
            g.ink = std::move(keep);
        }
    }
    return out;
}

std::vector<WidthGroup> G::groups_direct(const std::u32string& chars) {
    return scaled() ? groups_scaled(chars) : groups_of(chars, coverage(chars));
}

std::vector<WidthGroup> G::groups_scaled(const std::u32string& chars) {
    std::vector<int> widths;
    std::vector<size_t> at;  // each template's place in one buffer for all of them
    std::vector<float> all;
    widths.reserve(chars.size());
    at.reserve(chars.size());
    all.reserve(chars.size() * size_t(H) * size_t(size + 2));
    // The shift is laid in the resampling, on the display's grid, not in FreeType's.
    const FT_Vector delta{dx_of(0), int(sy * 64)};
    FT_Set_Transform(face_, nullptr, nullptr);
    for (char32_t c : chars) {
        const bool ok = !FT_Load_Char(face_, c, flags_ | FT_LOAD_RENDER);
        const int w = ok ? slot_adv(c) : adv(c);
        const size_t off = all.size();
        all.resize(off + size_t(H) * size_t(w), 0.f);
        if (ok) place_scaled(all.data() + off, w, int(delta.x), int(delta.y));
        widths.push_back(w);
        at.push_back(off);
    }
    std::vector<const float*> px;
    px.reserve(at.size());
    for (size_t off : at) px.push_back(all.data() + off);
    return assemble(chars, widths, px);
}

QByteArray G::rare_key() {
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(lib_, &major, &minor, &patch);
    const std::string fk = fit.key();
    QByteArray k = "rare 1\nfont " + font_digest(path, data_) + "\n";
    k += QStringLiteral("size %1 H %2 base %3 hint %4 dy %5 dx %6 flags %7 ft %8.%9.%10 n %11\nfit ")
             .arg(size)
             .arg(H)
             .arg(base)
             .arg(hint)
             .arg(int(sy * 64))
             .arg(dx_of(0))
             .arg(flags_)
             .arg(major)
             .arg(minor)
             .arg(patch)
             .arg(rare_syllables().size())
             .toUtf8();
    k += QByteArray(fk.data(), qsizetype(fk.size())).toHex();
    return k;
}

std::shared_ptr<const std::vector<WidthGroup>> G::rare_groups() {
    std::lock_guard lk(shared_->rare_lock);
    const int dy = int(sy * 64);
    auto& got = shared_->rare[dy];
    if (!got) {
        // Beyond the four reading offsets, sets that no Reader holds any more leave first; a
        // bank rebuild finds its offsets' sets while the old Readers are gone and the new ones
        // are not yet made.
        for (auto it = shared_->rare.begin(); shared_->rare.size() > RARE_KEPT && it != shared_->rare.end();)
            it = it->first != dy && it->second && it->second.use_count() == 1 ? shared_->rare.erase(it)
                                                                              : std::next(it);
        const std::u32string& chars = rare_syllables();
        const QString dir = rare_dir();
        std::optional<Coverage> cov;
        QByteArray key;
        QString file;
        std::shared_ptr<std::vector<WidthGroup>> made;
        if (scaled()) {
            // A scaled renderer's set is resampled, not kept as coverage: it is made each time.
            made = std::make_shared<std::vector<WidthGroup>>(groups_scaled(chars));
            for (WidthGroup& grp : *made) grp.squeeze(true);
        } else {
            if (!dir.isEmpty()) {
                key = rare_key();
                file = set_file(dir, key);
                cov = read_rare_file(file, key, chars.size(), H, size);
            }
            if (!cov) {
                cov = coverage(chars);
                if (!dir.isEmpty()) write_rare_file(file, key, *cov);
            }
            made = std::make_shared<std::vector<WidthGroup>>(squeezed_of(chars, *cov));
        }
        got = std::move(made);
    }
    return got;
}

void G::let_go() {
    {
        // Another renderer's copy of a template keeps its pixels; only the sharing is lost.
        std::lock_guard lk(shared_->lock);
        for (const auto& entry : img_) {
            auto sh = shared_->img.find(entry.first);
            if (sh == shared_->img.end()) continue;
            const auto& mine = entry.second;
            std::erase_if(sh->second, [&](const auto& e) {
                return std::any_of(mine.begin(), mine.end(),
                                   [&](const auto& m) { return m.first == e.first; });
            });
            if (sh->second.empty()) shared_->img.erase(sh);
        }
    }
    img_.clear();
    kept_.clear();
    std::lock_guard lk(shared_->rare_lock);
    auto it = shared_->rare.find(int(sy * 64));
    if (it != shared_->rare.end() && (!it->second || it->second.use_count() == 1)) shared_->rare.erase(it);
}

std::shared_ptr<G> glyphs(const QString& font_path, int size, double sy, const QString& hint,
                          const RenderFit& fit) {
    return std::make_shared<G>(font_path, size, sy, hint, fit);
}

}  // namespace dorzan
