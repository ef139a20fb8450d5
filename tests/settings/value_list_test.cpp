/*
 * Tests ValueList, the ordered list of name=value lines: lookups ignore letter case and take the
 * first match, and text ends every line with CR LF whatever line ends it was read with.
 */
#include <gtest/gtest.h>

#include "settings/value_list.h"

using vc::ValueList;

TEST(ValueList, LookupIgnoresCaseAndTakesTheFirstMatch) {
    ValueList list;
    // Everything after the first '=' is the value, and a line with no '=' reads as empty.
    list.setText(QStringLiteral("E_ftp_server=ftp.example.com\r\ne_FTP_server=second\r\nE_pass=a=b=c\r\nflag\r\n"));
    EXPECT_EQ(list.value(QStringLiteral("e_ftp_server")), QStringLiteral("ftp.example.com"));
    EXPECT_EQ(list.value(QStringLiteral("E_pass")), QStringLiteral("a=b=c"));
    EXPECT_EQ(list.value(QStringLiteral("missing")), QString());
    EXPECT_EQ(list.value(QStringLiteral("flag")), QString());

    // setValue rewrites the first matching line under the new spelling of the name and leaves the
    // later duplicate alone; a missing name is appended.
    list.setValue(QStringLiteral("E_FTP_SERVER"), QStringLiteral("new"));
    EXPECT_EQ(list.lines()[0], QStringLiteral("E_FTP_SERVER=new"));  // replaced in place
    EXPECT_EQ(list.lines()[1], QStringLiteral("e_FTP_server=second"));
    list.setValue(QStringLiteral("added"), QString());
    EXPECT_EQ(list.lines().last(), QStringLiteral("added="));
}

TEST(ValueList, TextUsesCrLfAndReadsEveryLineEnd) {
    ValueList fresh;
    // A fresh list holds one empty line, which is why its text starts with CR LF.
    EXPECT_EQ(fresh.count(), 1);  // one empty line before anything is loaded
    fresh.setValue(QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(fresh.text(), QStringLiteral("\r\nA=1\r\n"));

    ValueList list;
    list.setText(QStringLiteral("A=1\nB=2\rC=3\r\n\r\nD=4"));
    EXPECT_EQ(list.lines(), (QStringList{"A=1", "B=2", "C=3", "", "D=4"}));
    EXPECT_EQ(list.text(), QStringLiteral("A=1\r\nB=2\r\nC=3\r\n\r\nD=4\r\n"));
    // Empty text gives zero lines, unlike a fresh list.
    list.setText(QString());
    EXPECT_EQ(list.count(), 0);
}
