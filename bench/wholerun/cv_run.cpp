// The OpenCV side of the whole-run benchmark: what a small OpenCV program
// does for one of the program's commands, start to finish: read the file,
// run the op on one thread, write the result.
//
//     cv_run INPUT OP OUTPUT
//
// OP is one of: open (read and write only), mean, median, midpoint, prewitt,
// equalize, label, zero2, first2, complement, threshold. The closest
// equivalents of ours (run.sh lists them too).
#include "CvPrewitt.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

cv::Mat equalize(const cv::Mat &in)
{
    std::vector<cv::Mat> planes;
    cv::split(in, planes);
    for (cv::Mat &plane : planes)
        cv::equalizeHist(plane, plane);
    cv::Mat out;
    cv::merge(planes, out);
    return out;
}

// Thresholded at mid grey and labelled, each region painted in one of a few
// colours, as a picture to save.
cv::Mat label(const cv::Mat &in)
{
    static const std::array<cv::Vec3b, 8> kPalette = {
        cv::Vec3b(255, 255, 0), cv::Vec3b(0, 0, 0),   cv::Vec3b(255, 0, 0),   cv::Vec3b(128, 128, 128),
        cv::Vec3b(255, 0, 255), cv::Vec3b(0, 128, 0), cv::Vec3b(0, 255, 0), cv::Vec3b(0, 0, 128)};
    cv::Mat grey, mask, labels;
    cv::cvtColor(in, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, mask, 127, 255, cv::THRESH_BINARY);
    const int count = cv::connectedComponents(mask, labels, 4, CV_32S);
    std::printf("regions: %d\n", count - 1);
    cv::Mat out(in.size(), CV_8UC3);
    for (int y = 0; y < in.rows; ++y) {
        const auto *from = labels.ptr<std::int32_t>(y);
        auto *to = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < in.cols; ++x)
            to[x] = kPalette[static_cast<std::size_t>(from[x]) % kPalette.size()];
    }
    return out;
}

cv::Mat enlarge(const cv::Mat &in, int factor, int interpolation)
{
    cv::Mat out;
    cv::resize(in, out, cv::Size(factor * (in.cols + 1) - 1, factor * (in.rows + 1) - 1), 0, 0, interpolation);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: cv_run INPUT OP OUTPUT\n");
        return 2;
    }
    cv::setNumThreads(1);
    const cv::Mat in = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (in.empty()) {
        std::fprintf(stderr, "cv_run: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string op = argv[2];
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat out;
    if (op == "open") {
        out = in;
    } else if (op == "mean") {
        cv::blur(in, out, cv::Size(3, 3));
    } else if (op == "median") {
        cv::medianBlur(in, out, 3);
    } else if (op == "midpoint") {
        cv::Mat low, high;
        cv::erode(in, low, square);
        cv::dilate(in, high, square);
        cv::addWeighted(low, 0.5, high, 0.5, 0.0, out);
    } else if (op == "prewitt") {
        out = pixtarel::bench::cvPrewitt(in);
    } else if (op == "equalize") {
        out = equalize(in);
    } else if (op == "label") {
        out = label(in);
    } else if (op == "zero2") {
        out = enlarge(in, 2, cv::INTER_NEAREST);
    } else if (op == "first2") {
        out = enlarge(in, 2, cv::INTER_LINEAR);
    } else if (op == "complement") {
        cv::bitwise_not(in, out);
    } else if (op == "threshold") {
        cv::Mat grey;
        cv::cvtColor(in, grey, cv::COLOR_BGR2GRAY);
        cv::threshold(grey, out, 100, 255, cv::THRESH_BINARY);
    } else {
        std::fprintf(stderr, "cv_run: unknown op %s\n", op.c_str());
        return 2;
    }
    if (!cv::imwrite(argv[3], out)) {
        std::fprintf(stderr, "cv_run: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
