// Picture files for the tests, made in memory: valid ones through Qt's writers
// (and a small GIF encoder, since Qt reads GIF but cannot write it, and a JPEG
// encoder of flat blocks for pictures too large to hold as an image), then
// damaged or given a forged size on purpose.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace pictures {

// The file bytes of `image` in one of Qt's writable formats ("jpg", "png", "bmp", "tiff").
QByteArray encoded(const QImage& image, const char* format, bool progressive = false);

// A GIF of Format_Indexed8 frames that share the first frame's colour table;
// more than one frame makes it an endlessly looping animation.
QByteArray gif(const std::vector<QImage>& frames);

// How blockJpeg lays out its picture data.
enum class JpegLayout {
    Baseline,           // one interleaved scan: decodable row by row
    ScanPerComponent,   // baseline, but each component in a scan of its own
    Progressive,        // progressive, its DC scan only
};

// A JPEG, 4:4:4, whose every 8 × 8 block is one colour: the pixel of `corner`
// at the block's place, or `rest` beyond the corner. Written block by block
// with the shortest codes the format allows, without an image of the whole
// picture, so that any size the format allows takes a moment and a few MB
// (12000 × 12000: about 1.7 MB).
QByteArray blockJpeg(int width, int height, const QImage& corner, QRgb rest, JpegLayout layout);

// Rewrites the width and height that the file's header declares, leaving the
// picture data as it was. False when the header was not found.
bool claimSize(QByteArray& file, const char* format, int width, int height);

// A palette picture for GIF, with diagonal bands `band` pixels wide of all
// 256 colours.
QImage bands(int width, int height, int band);

bool writeFile(const QString& path, const QByteArray& bytes);

}  // namespace pictures
