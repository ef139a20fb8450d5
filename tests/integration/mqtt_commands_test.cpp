// Command topics under "<prefix>/set/": what each asks of the interpreter, and what is refused.
#include <gtest/gtest.h>

#include "integration/mqtt_commands.h"

using vc::MqttCommand;
using Kind = MqttCommand::Kind;

// The table shows the parser's rules. Camera numbers are 0 to 15 in plain decimal, with no sign or
// leading zero. ON and OFF match in any case after trimming whitespace. A snapshot needs one
// camera. A raw command must end with ";", must be valid UTF-8 without control bytes, and may not
// be 2001 bytes long. The prefix and "set" must match exactly.
TEST(MqttCommands, TopicsAndPayloadsTable) {
    // "all" expands to every camera 0 to 15, each in its own brackets.
    const QString all = "[0][1][2][3][4][5][6][7][8][9][10][11][12][13][14][15]";
    struct Case {
        const char *topic;
        QByteArray payload;
        Kind kind;
        QString remoteText;  // Remote: the interpreter's text
        int camera;          // Snapshot
    } cases[] = {
        {"st/a/set/camera/3/armed", "ON", Kind::Remote, "CAM_ARM[3];", -1},
        {"st/a/set/camera/3/armed", " off\n", Kind::Remote, "CAM_DISARM[3];", -1},
        {"st/a/set/camera/all/armed", "ON", Kind::Remote, "CAM_ARM" + all + ";", -1},
        {"st/a/set/camera/all/recording", "OFF", Kind::Remote, "REC_STOP" + all + ";", -1},
        {"st/a/set/camera/15/recording", "ON", Kind::Remote, "REC_START[15];", -1},
        {"st/a/set/camera/0/snapshot", "", Kind::Snapshot, "", 0},
        {"st/a/set/command", "SYSTEM_STATUS;", Kind::Remote, "SYSTEM_STATUS;", -1},
        // Refused:
        {"st/a/set/camera/16/armed", "ON", Kind::Invalid, "", -1},
        {"st/a/set/camera/-1/armed", "ON", Kind::Invalid, "", -1},
        {"st/a/set/camera/+3/armed", "ON", Kind::Invalid, "", -1},
        {"st/a/set/camera/03/armed", "ON", Kind::Invalid, "", -1},
        {"st/a/set/camera/x/armed", "ON", Kind::Invalid, "", -1},
        {"st/a/set/camera/all/snapshot", "", Kind::Invalid, "", -1},
        {"st/a/set/camera/3/armed", "yes", Kind::Invalid, "", -1},
        {"st/a/set/camera/3/armed", "", Kind::Invalid, "", -1},
        {"st/a/set/camera/3/explode", "ON", Kind::Invalid, "", -1},
        {"st/a/set/camera/3", "ON", Kind::Invalid, "", -1},
        {"st/a/set/camera/3/armed/more", "ON", Kind::Invalid, "", -1},
        {"st/a/set/", "ON", Kind::Invalid, "", -1},
        {"st/a/set/command", "SYSTEM_STATUS", Kind::Invalid, "", -1},
        {"st/a/set/command", QByteArray("CAM_ARM[1]\x01;"), Kind::Invalid, "", -1},
        {"st/a/set/command", QByteArray("\xff\xfe;"), Kind::Invalid, "", -1},
        {"st/a/set/command", QByteArray(2000, 'A') + ";", Kind::Invalid, "", -1},
        {"st/b/set/camera/3/armed", "ON", Kind::Invalid, "", -1},  // another station's prefix
        {"st/a/setx/camera/3/armed", "ON", Kind::Invalid, "", -1},
    };
    for (const Case &c : cases) {
        // Only the first 40 payload bytes go into the trace, so the 2001-byte case stays readable.
        SCOPED_TRACE(std::string(c.topic) + " <" + c.payload.left(40).toStdString() + ">");
        const MqttCommand got = vc::parseMqttCommand("st/a", c.topic, c.payload);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.remoteText, c.remoteText);
        // The camera number is only meaningful for snapshots and is checked only there.
        if (c.kind == Kind::Snapshot) EXPECT_EQ(got.camera, c.camera);
        // An error text is present exactly when the command is Invalid.
        EXPECT_EQ(got.error.isEmpty(), c.kind != Kind::Invalid) << got.error.toStdString();
    }
}
