/*
 * Builds a motion program's argument list and starts the program detached with it.
 */
#include "alarm/alarm_program.h"

namespace vc {

QStringList motionProgramArguments(int camera, bool appendCamera, const QString &eventName,
                                   bool appendFrame) {
    QStringList args;
    if (appendCamera) args.append(QString::number(camera));
    // For example, camera 2 with both flags set and event name E gives the arguments "2" and
    // "E.jpg".
    if (appendFrame) args.append(eventName + QStringLiteral(".jpg"));
    return args;
}

LaunchResult launchMotionProgram(const QString &commandLine, int camera, bool appendCamera,
                                 const QString &eventName, bool appendFrame) {
    return launchDetached(commandLine,
                          motionProgramArguments(camera, appendCamera, eventName, appendFrame));
}

}  // namespace vc
