// OpenCV's nearest to our Prewitt edges: both kernels through filter2D and
// the length of the gradient in single precision, as ours. Shared by the
// kernel benchmark and the whole-run program.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace pixtarel::bench {

inline cv::Mat cvPrewitt(const cv::Mat &in)
{
    static const cv::Mat rowKernel = (cv::Mat_<float>(3, 3) << -1, -1, -1, 0, 0, 0, 1, 1, 1);
    static const cv::Mat columnKernel = (cv::Mat_<float>(3, 3) << -1, 0, 1, -1, 0, 1, -1, 0, 1);
    cv::Mat rows16, columns16, rowsF, columnsF, out;
    cv::Mat length(in.size(), CV_32FC(in.channels()));
    cv::filter2D(in, rows16, CV_16S, rowKernel);
    cv::filter2D(in, columns16, CV_16S, columnKernel);
    rows16.convertTo(rowsF, CV_32F);
    columns16.convertTo(columnsF, CV_32F);
    cv::magnitude(rowsF.reshape(1), columnsF.reshape(1), length.reshape(1));
    length.convertTo(out, CV_8U);
    return out;
}

} // namespace pixtarel::bench
