#pragma once
#include <QWidget>
namespace vc {
class Station;
class TFormMain : public QWidget {
    Q_OBJECT
public:
    explicit TFormMain(Station &station);
    void startUp();
    void FormShow();
private:
    Station &station_;
};
}  // namespace vc
