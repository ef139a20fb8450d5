/*
 * set stores an overlay and forgets its rendering; draw renders an overlay's shown text again only
 * when the text or the picture's range differs from the cached rendering, then alpha-blends its Y
 * into the luma plane and its U and V into the chroma planes, clipped to the picture. render draws
 * with QPainter into an ARGB image and converts every pixel to BT.601 Y, U and V with its alpha.
 */
#include "camera/capture/overlay_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace vc {

void OverlayPainter::set(int index, const TextOverlay &overlay) {
    // An index outside 0..kCount-1 is ignored.
    if (index < 0 || index >= kCount) return;
    overlays_[index] = overlay;
    // An empty rendered text differs from any non-empty shown text, so the next draw renders this
    // overlay anew.
    rendered_[index] = Rendered{};
}

bool OverlayPainter::active() const {
    return std::any_of(overlays_.begin(), overlays_.end(), [](const TextOverlay &o) { return !o.text.isEmpty(); });
}

QString OverlayPainter::shownText(const QString &text, const QDateTime &now) {
    // Only the exact text "TIME" is replaced; at one-second granularity its rendering changes at
    // most once a second.
    return text == QLatin1String("TIME") ? now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : text;
}

void OverlayPainter::render(int index, const QString &text, bool fullRange) {
    const TextOverlay &o = overlays_[index];
    QFont font(o.fontName);
    // Font sizes below 4 points are raised to 4.
    font.setPointSize(std::max(4, o.fontSize));
    const QFontMetrics metrics(font);
    // Two pixels of margin on each side horizontally, one vertically, filled with the back colour.
    const QSize size(metrics.horizontalAdvance(text) + 4, metrics.height() + 2);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(o.backColor);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(o.textColor);
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    }
    Rendered r;
    r.text = text;
    r.fullRange = fullRange;
    r.width = size.width();
    r.height = size.height();
    const size_t n = size_t(r.width) * r.height;
    r.y.resize(n);
    r.u.resize(n);
    r.v.resize(n);
    r.alpha.resize(n);
    for (int yy = 0; yy < r.height; ++yy) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(yy));
        for (int xx = 0; xx < r.width; ++xx) {
            const QRgb p = line[xx];
            const double R = qRed(p), G = qGreen(p), B = qBlue(p);
            // BT.601, full range for JPEG pictures and limited otherwise.
            double Y = 0.299 * R + 0.587 * G + 0.114 * B;
            double U = -0.168736 * R - 0.331264 * G + 0.5 * B;
            double V = 0.5 * R - 0.418688 * G - 0.081312 * B;
            if (!fullRange) {
                // Limited range squeezes Y into 16..235 and chroma by 224/255 around 128: white
                // (255, 255, 255) gives Y 235, U and V 128.
                Y = 16 + Y * 219.0 / 255.0;
                U = U * 224.0 / 255.0;
                V = V * 224.0 / 255.0;
            }
            const size_t i = size_t(yy) * r.width + xx;
            // Adding 0.5 rounds to nearest; the clamp keeps rounding overshoot inside a byte.
            r.y[i] = uint8_t(std::clamp(int(Y + 0.5), 0, 255));
            r.u[i] = uint8_t(std::clamp(int(U + 128.5), 0, 255));
            r.v[i] = uint8_t(std::clamp(int(V + 128.5), 0, 255));
            r.alpha[i] = uint8_t(qAlpha(p));
        }
    }
    rendered_[index] = std::move(r);
}

void OverlayPainter::draw(AVFrame *picture, const QDateTime &now) {
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    // Needs three planar colour components; RGB and grey pictures are left untouched.
    if (!desc || desc->nb_components < 3 || (desc->flags & AV_PIX_FMT_FLAG_RGB)) return;
    const int sx = desc->log2_chroma_w, sy = desc->log2_chroma_h;
    // Full range comes either from the frame's colour range or from the YUVJ formats, which imply
    // it.
    const bool fullRange = picture->color_range == AVCOL_RANGE_JPEG || picture->format == AV_PIX_FMT_YUVJ420P ||
                           picture->format == AV_PIX_FMT_YUVJ422P || picture->format == AV_PIX_FMT_YUVJ444P;
    for (int i = 0; i < kCount; ++i) {
        const TextOverlay &o = overlays_[i];
        if (o.text.isEmpty()) continue;
        const QString text = shownText(o.text, now);
        if (rendered_[i].text != text || rendered_[i].fullRange != fullRange) render(i, text, fullRange);
        const Rendered &r = rendered_[i];
        // Clips the overlay rectangle to the picture; a negative position starts drawing at the
        // picture's edge.
        const int x0 = std::max(0, o.x), y0 = std::max(0, o.y);
        const int x1 = std::min(picture->width, o.x + r.width), y1 = std::min(picture->height, o.y + r.height);
        for (int y = y0; y < y1; ++y) {
            uint8_t *row = picture->data[0] + size_t(y) * picture->linesize[0];
            // With this base, index base + x addresses the rendered pixel at column x - o.x of row
            // y - o.y.
            const size_t base = size_t(y - o.y) * r.width - o.x;
            for (int x = x0; x < x1; ++x) {
                const int a = r.alpha[base + x];
                // Rounded blend: alpha 255 gives the overlay, 0 keeps the picture; old 100, new
                // 200, alpha 128 gives (12700 + 25600 + 127) / 255 = 150.
                row[x] = uint8_t((row[x] * (255 - a) + r.y[base + x] * a + 127) / 255);
            }
        }
        // Chroma: one sample per block, taken at the block's top-left pixel.
        const int cy0 = (y0 + (1 << sy) - 1) >> sy, cy1 = (y1 + (1 << sy) - 1) >> sy;
        const int cx0 = (x0 + (1 << sx) - 1) >> sx, cx1 = (x1 + (1 << sx) - 1) >> sx;
        for (int cy = cy0; cy < cy1; ++cy) {
            uint8_t *urow = picture->data[1] + size_t(cy) * picture->linesize[1];
            uint8_t *vrow = picture->data[2] + size_t(cy) * picture->linesize[2];
            // Rounding up keeps cy << sy at or after y0; the min bounds it by the last clipped
            // row.
            const int py = std::min(y1 - 1, cy << sy);
            for (int cx = cx0; cx < cx1; ++cx) {
                const int px = std::min(x1 - 1, cx << sx);
                const size_t k = size_t(py - o.y) * r.width + (px - o.x);
                const int a = r.alpha[k];
                urow[cx] = uint8_t((urow[cx] * (255 - a) + r.u[k] * a + 127) / 255);
                vrow[cx] = uint8_t((vrow[cx] * (255 - a) + r.v[k] * a + 127) / 255);
            }
        }
    }
}

}  // namespace vc
