#pragma once
// The window's layout as the core keeps it: which view button is down and where the window
// stands. The window keeps it current; headless runs keep what the settings said.
#include <QRect>

namespace vc {

enum class ViewLayout { Map = 0, Four = 4, Nine = 9, Sixteen = 16 };

struct ViewState {
    ViewLayout layout = ViewLayout::Sixteen;
    QRect geometry;
    bool geometryStored = false;  // the settings named a place; otherwise the first monitor
};

// The view buttons a stored SYS_last_view may press: "0", "4", "9" and "16". Empty, too
// large or unreadable values become "16".
QString normalisedLastView(const QString &stored);

}  // namespace vc
