#include "ui/form_main.h"
#include "app/station.h"
namespace vc {
TFormMain::TFormMain(Station &station) : station_(station) {}
void TFormMain::startUp() { station_.startUp(); }
void TFormMain::FormShow() {}
}  // namespace vc
