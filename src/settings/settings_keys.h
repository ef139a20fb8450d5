#pragma once
// The typed name of every station-wide setting: vc::keys::MotionRecordSeconds and so on, one
// per line of settings_keys.def. Code reads and writes settings through these
// (settings.get(keys::FtpPort), settings.set(keys::MotionRecord, true)), never through a
// key's text, so a misspelt key does not compile and the kind of a value is checked.
// Numbered settings (one per camera or sensor) give one key per number:
// keys::CameraGroup[3] is "CB_Gcam3".
#include <QString>
#include <type_traits>

namespace vc {

enum class SettingKind {
    Flag,    // "True" / "False"; reads as bool
    Text,    // free text; reads as QString
    Number,  // decimal digits; reads as int
    Index,   // the selected item of a choice box, "-1" for none; reads as int
};

enum class SettingsPage { General, Storage, Remote, Alarm, Sensor, Recording, None };

// One line of settings_keys.def.
struct SettingDeclaration {
    const char *pattern;  // the stored key; in a numbered setting "%1" stands for the number
    SettingKind kind;
    SettingsPage page;
    // The control's initial state; for numbers also the readers' fallback. A numbered
    // setting may give each number its own, split by "|".
    const char *initial;
    int minimum, maximum;  // numbers and choice indexes read outside are clamped to these
    int count;             // 1, or how many numbered keys (16 cameras, 8 sensors)
    bool filledAtLoad;     // written with the initial value at load when the stored one is empty
};

// The stored key of `number` (-1 for a setting that is not numbered), and its initial text.
QString settingKeyName(const SettingDeclaration &declaration, int number);
QString settingInitialText(const SettingDeclaration &declaration, int number);

// One stored key of a declared setting, typed by its kind.
template <SettingKind Kind>
struct SettingKey {
    const SettingDeclaration *declaration;
    int number = -1;
    QString name() const { return settingKeyName(*declaration, number); }
    QString initial() const { return settingInitialText(*declaration, number); }
};

// A setting with one key per camera or sensor: [n] gives the key of number n.
template <SettingKind Kind>
struct NumberedSettingKey {
    const SettingDeclaration *declaration;
    SettingKey<Kind> operator[](int number) const;
    int count() const { return declaration->count; }
};

using FlagKey = SettingKey<SettingKind::Flag>;
using TextKey = SettingKey<SettingKind::Text>;
using NumberKey = SettingKey<SettingKind::Number>;
using IndexKey = SettingKey<SettingKind::Index>;

// A key of the wrong number is a programming error, caught where it is made.
void checkSettingNumber(const SettingDeclaration &declaration, int number);

template <SettingKind Kind>
SettingKey<Kind> NumberedSettingKey<Kind>::operator[](int number) const {
    checkSettingNumber(*declaration, number);
    return SettingKey<Kind>{declaration, number};
}

namespace keys {

namespace declarations {
#define VC_SETTING(name, kind, key, page, initial, minimum, maximum, count, atLoad) \
    inline constexpr SettingDeclaration name{key, SettingKind::kind, SettingsPage::page, initial, minimum, maximum, count, atLoad};
#include "settings/settings_keys.def"
#undef VC_SETTING
}  // namespace declarations

template <SettingKind Kind, int Count>
using KeyOfCount = std::conditional_t<(Count > 1), NumberedSettingKey<Kind>, SettingKey<Kind>>;

#define VC_SETTING(name, kind, key, page, initial, minimum, maximum, count, atLoad) \
    inline constexpr KeyOfCount<SettingKind::kind, count> name{&declarations::name};
#include "settings/settings_keys.def"
#undef VC_SETTING

}  // namespace keys
}  // namespace vc
