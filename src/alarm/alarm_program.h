#pragma once
// The external program a motion alarm starts (`CB_motion_launch`, `E_motion_launch`).
#include <QString>
#include <QStringList>

#include "platform/program_launcher.h"

namespace vc {

// What the alarm appends to `E_motion_launch`, each as an argument of its own: the camera
// number when `CB_motion_launch_id` is ticked, then the still frame's file name (event name
// + ".jpg", no folder) when `CB_motion_launch_file` is ticked.
QStringList motionProgramArguments(int camera, bool appendCamera, const QString &eventName,
                                   bool appendFrame);

// Starts `E_motion_launch` with those arguments; the caller need not check the result.
LaunchResult launchMotionProgram(const QString &commandLine, int camera, bool appendCamera,
                                 const QString &eventName, bool appendFrame);

}  // namespace vc
