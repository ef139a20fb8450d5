#pragma once
// Draws the ten text overlays into a planar YUV picture. Each text is rendered once with
// QPainter into a small image (again only when it changes, once a second for "TIME"), kept
// as Y, U, V and alpha, and blended into the picture's planes: a few thousand pixels per
// picture, never a colour conversion of the whole picture.
#include <QDateTime>
#include <array>
#include <vector>

#include "camera/capture/capture_types.h"

struct AVFrame;

namespace vc {

class OverlayPainter {
public:
    static constexpr int kCount = 10;
    void set(int index, const TextOverlay &overlay);
    bool active() const;
    // Draws every overlay; "TIME" shows `now` as "yyyy-MM-dd HH:mm:ss". The picture must be
    // writable planar YUV.
    void draw(AVFrame *picture, const QDateTime &now);
    // The text an overlay shows at `now` (exposed for tests).
    static QString shownText(const QString &text, const QDateTime &now);

private:
    struct Rendered {
        QString text;      // the text rendered (after TIME substitution)
        bool fullRange = true;
        int width = 0, height = 0;
        std::vector<uint8_t> y, u, v, alpha;  // full resolution
    };
    void render(int index, const QString &text, bool fullRange);

    std::array<TextOverlay, kCount> overlays_{};
    std::array<Rendered, kCount> rendered_{};
};

}  // namespace vc
