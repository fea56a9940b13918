// The reader's ties to the running program: the screen grabber and the templates built in.
#include <opencv2/imgproc.hpp>

#include "fights/bar_reader.h"

namespace dorzan {

extern const char* const FIGHT_NAMES_BLOB;  // drawn by tools/gen_names at build time

std::vector<NameTemplate> load_names() {
    return load_names(QByteArray(FIGHT_NAMES_BLOB));
}

cv::Mat bgra_to_rgb(const Capture& c) {
    cv::Mat src(c.height, c.width, CV_8UC4, const_cast<char*>(c.bgra.constData()));
    cv::Mat rgb;
    cv::cvtColor(src, rgb, cv::COLOR_BGRA2RGB);
    return rgb;
}

std::optional<cv::Mat> grab_rgb(int left, int top, int width, int height) {
    const auto c = platform().grab(left, top, width, height);
    if (!c || c->bgra.size() != static_cast<qsizetype>(c->width) * c->height * 4) return std::nullopt;
    return bgra_to_rgb(*c);
}

}  // namespace dorzan
