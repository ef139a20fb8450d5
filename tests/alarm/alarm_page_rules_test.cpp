/*
 * Checks the alarm-page rules for the motion action boxes and for the record-length field. The
 * tests call mailActionClicked with the box that was clicked and the FTP and mail server texts.
 * They check how it adjusts the boxes and which server question it returns. The other tests feed
 * recordLengthAfterKey a key and the field's text and compare the text it leaves.
 */
#include <gtest/gtest.h>

#include "alarm/alarm_page_rules.h"

using namespace vc;

TEST(AlarmPageRules, ChannelsNeedSomethingToSendAndAServer) {
    // With both capture and record off, the click clears mail, ftp and launchFile and leaves the
    // mail/ftp group disabled, whatever box was clicked.
    MotionActionBoxes boxes{.capture = false, .record = false, .mail = true, .ftp = true, .launchFile = true};
    EXPECT_EQ(mailActionClicked(boxes, MotionBox::Capture, "ftp.example.org", "smtp.example.org"),
              ServerQuestion::None);
    EXPECT_FALSE(boxes.mail);
    EXPECT_FALSE(boxes.ftp);
    EXPECT_FALSE(boxes.mailFtpEnabled);
    EXPECT_FALSE(boxes.launchFile) << "no frame, no frame name";

    // Once record is on, the mail/ftp group is enabled, and blank servers raise no question here
    // because mail and ftp were cleared above.
    boxes.record = true;
    EXPECT_EQ(mailActionClicked(boxes, MotionBox::Record, "", ""), ServerQuestion::None);
    EXPECT_TRUE(boxes.mailFtpEnabled);

    boxes.ftp = true;
    // Text made only of blanks counts as no FTP server, so ticking ftp asks for one.
    EXPECT_EQ(mailActionClicked(boxes, MotionBox::Ftp, "  ", "smtp"), ServerQuestion::FtpServer);
    boxes.mail = true;
    EXPECT_EQ(mailActionClicked(boxes, MotionBox::Mail, "ftp", ""), ServerQuestion::MailServer);
    EXPECT_EQ(mailActionClicked(boxes, MotionBox::Mail, "ftp", "smtp"), ServerQuestion::None);
    boxes.mail = false;  // unticking never asks
    EXPECT_EQ(mailActionClicked(boxes, MotionBox::Mail, "", ""), ServerQuestion::None);

    // Turning on launchFile also turns on capture, which gives the program a frame to name.
    MotionActionBoxes launch{.launchFile = true};
    launchFileToggled(launch);
    EXPECT_TRUE(launch.capture);
}

TEST(AlarmPageRules, RecordLengthField) {
    const struct {
        int key;
        const char *text, *after;
    } cases[] = {{'7', "7", "7"},   {'0', "10", "10"}, {'0', "0", "15"}, {8, "", "15"},
                 {65, "3A", "15"},  {46, "30", "30"},  {37, "45", "45"}, {190, "4.", "15"}};
    // In these cases the text decides the result: 7, 10, 30 and 45 stay, while empty text, zero,
    // or text with a letter or dot falls back to 15.
    for (const auto &c : cases)
        EXPECT_EQ(recordLengthAfterKey(c.key, QString::fromLatin1(c.text)), QLatin1String(c.after))
            << c.key << " " << c.text;
    EXPECT_TRUE(recordLengthKeyAccepted(13));
    EXPECT_FALSE(recordLengthKeyAccepted(32));
}
