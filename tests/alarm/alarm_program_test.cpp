/*
 * Checks motionProgramArguments, which builds the argument list for the program launched on
 * motion. The camera number comes first when its flag is set, then the event name with ".jpg" when
 * the frame flag is set. Each part is one list entry.
 */
#include <gtest/gtest.h>

#include "alarm/alarm_program.h"
#include "notify/print_qt.h"

namespace vc {
namespace {

TEST(AlarmProgram, CameraNumberThenFrameNameEachAsOneArgument) {
    const QString event = QStringLiteral("V3_051116_142530");
    EXPECT_EQ(motionProgramArguments(3, true, event, true),
              (QStringList{"3", "V3_051116_142530.jpg"}));
    EXPECT_EQ(motionProgramArguments(3, true, event, false), QStringList{"3"});
    EXPECT_EQ(motionProgramArguments(3, false, event, true), QStringList{"V3_051116_142530.jpg"});
    // With both flags off, the program gets no arguments at all.
    EXPECT_EQ(motionProgramArguments(3, false, event, false), QStringList{});
    // A name with blanks or shell characters still travels as one argument.
    EXPECT_EQ(motionProgramArguments(0, false, QStringLiteral("a b;c"), true),
              QStringList{"a b;c.jpg"});
}

}  // namespace
}  // namespace vc
