#pragma once
// A camera's profile "cam<n>.prf" and its keys, declared once. The camera layer alone reads
// and writes profile files: the camera page fills a CameraProfile and hands it to
// CameraSlots::storeProfile. Keys are typed by the value they hold, so a misspelt key does
// not compile: profile.get(profileKeys::MotionSensitivity).
#include <QString>
#include <stdexcept>

#include "settings/value_list.h"

namespace vc {

enum class ProfileKind {
    Flag,    // "True" / "False"
    Text,    // free text
    Number,  // decimal digits
};

template <ProfileKind Kind>
struct ProfileKey {
    const char *pattern;  // the stored key; in a numbered key "%1" stands for the number
    int number = -1;
    QString name() const {
        const QString p = QString::fromLatin1(pattern);
        return number < 0 ? p : p.arg(number);
    }
};

// A key per motion mask: [i] gives the key of mask i.
template <ProfileKind Kind>
struct NumberedProfileKey {
    const char *pattern;
    ProfileKey<Kind> operator[](int number) const { return ProfileKey<Kind>{pattern, number}; }
};

using ProfileFlag = ProfileKey<ProfileKind::Flag>;
using ProfileText = ProfileKey<ProfileKind::Text>;
using ProfileNumber = ProfileKey<ProfileKind::Number>;

namespace profileKeys {
inline constexpr ProfileText Title{"TITLE"};
inline constexpr ProfileNumber VideoDevice{"V_DEV"};      // position in the device list
inline constexpr ProfileText VideoDeviceName{"V_NAME"};   // the source's stable name; wins over V_DEV
inline constexpr ProfileNumber VideoInput{"V_PRT"};
inline constexpr ProfileNumber AudioDevice{"A_DEV"};
inline constexpr ProfileNumber AudioInput{"A_PRT"};
inline constexpr ProfileFlag Audio{"AUDIO"};               // written into new profiles, read by none
inline constexpr ProfileFlag captureAudio{"CAP_AUDIO"};
inline constexpr ProfileFlag Active{"ACTIVE"};
inline constexpr ProfileFlag Record{"RECORD"};
inline constexpr ProfileFlag Armed{"ARMED"};
inline constexpr ProfileFlag Ftp{"FTP"};
inline constexpr ProfileFlag TimeStamp{"TIME_STAMP"};
inline constexpr ProfileFlag FtpOverwrite{"FTP_OVERWRITE"};
inline constexpr ProfileFlag FtpAppend{"FTP_APPEND"};
inline constexpr ProfileNumber MotionSensitivity{"M_SEN"};
inline constexpr ProfileText VideoCodec{"VCODEC"};
inline constexpr ProfileText AudioCodec{"ACODEC"};
inline constexpr ProfileNumber preSeconds{"PRE_SECONDS"};
inline constexpr ProfileNumber VideoQuality{"V_QUALITY"};
inline constexpr ProfileNumber VideoWidth{"Video_Width"};
inline constexpr ProfileNumber VideoHeight{"Video_Height"};
// A second, smaller stream of the same network camera (its sub-stream address, stored like
// the main one's); empty: none, and motion, tiles and stills use the main stream.
inline constexpr ProfileText SubStreamUrl{"V_SUB_URL"};
// The recordings' container: "AVI" (absent or any other text) or "MP4" (fragmented).
inline constexpr ProfileText Container{"CONTAINER"};
// A motion mask in 320 x 240 preview coordinates; ten masks, 0 to 9.
inline constexpr NumberedProfileKey<ProfileKind::Number> MaskLeft{"A%1_X"};
inline constexpr NumberedProfileKey<ProfileKind::Number> MaskTop{"A%1_Y"};
inline constexpr NumberedProfileKey<ProfileKind::Number> MaskWidth{"A%1_W"};
inline constexpr NumberedProfileKey<ProfileKind::Number> MaskHeight{"A%1_H"};
}  // namespace profileKeys

// A value a profile must hold and does not: the profile cannot be applied or shown.
class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CameraProfile {
public:
    // Starts with no lines at all (a fresh ValueList holds one empty line).
    CameraProfile() { values_.clear(); }
    explicit CameraProfile(const ValueList &values) : values_(values) {}

    // A flag is on only for "True".
    bool get(ProfileFlag key) const { return text(key) == QLatin1String("True"); }
    QString get(ProfileText key) const { return text(key); }
    // A whole number (spaces aside), or `fallback` when there is none.
    int get(ProfileNumber key, int fallback) const;
    // A whole number the profile must hold: throws ProfileError naming the key otherwise.
    int required(ProfileNumber key) const;
    // "True" or "False", an absent key being off: throws ProfileError for any other text.
    bool required(ProfileFlag key) const;

    void set(ProfileFlag key, bool on) { setText(key, on ? QStringLiteral("True") : QStringLiteral("False")); }
    void set(ProfileText key, const QString &text) { setText(key, text); }
    void set(ProfileNumber key, int n) { setText(key, QString::number(n)); }

    template <ProfileKind Kind>
    QString text(ProfileKey<Kind> key) const { return values_.value(key.name()); }
    template <ProfileKind Kind>
    void setText(ProfileKey<Kind> key, const QString &text) { values_.setValue(key.name(), text); }

    // The lines as stored, for what keeps keys of its own (the device controls).
    ValueList &values() { return values_; }
    const ValueList &values() const { return values_; }
    void clear() { values_.clear(); }

private:
    ValueList values_;
};

// Reads a profile file as it stands, for readers that only look (the station check, the
// event browser's camera names): nothing is checked or moved aside, which is
// CameraSlots::readProfile's job. False, `into` left empty, when it cannot be opened.
bool readProfileFile(const QString &path, CameraProfile &into);

}  // namespace vc
