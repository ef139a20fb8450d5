#pragma once
// One entry of the weekly schedule: its code "task;times;cameras;days" and its description
// in the interface language, built from the four steps of the Scheduler page.
//
//   task     "100" record video, "010" arm cameras, "001" arm the whole system
//   times    "hhmmhhmm": start and stop, 24-hour clock
//   cameras  one "0"/"1" per camera slot, slot 0 first (empty for "001")
//   days     seven "0"/"1", Monday first
#include <QString>
#include <array>
#include <optional>

namespace vc {

class InterfaceTexts;

inline constexpr int kScheduleSlots = 16;

// The task buttons RB_act0, RB_act1, RB_act2, in this order.
enum class ScheduleTask { RecordVideo = 0, ArmCameras = 1, ArmSystem = 2 };

// What the page's four steps hold.
struct ScheduleChoice {
    ScheduleTask task = ScheduleTask::RecordVideo;
    QString startHour = QStringLiteral("23"), startMinute = QStringLiteral("00");
    QString stopHour = QStringLiteral("23"), stopMinute = QStringLiteral("00");
    std::array<bool, kScheduleSlots> cameras{};
    std::array<bool, 7> days{};  // Monday first
};

// An entry code split into its four fields.
struct ScheduleCode {
    QString task, times, cameras, days;

    // Splits at the first three ";"; whatever follows the third is the day mask. Fields
    // the code does not reach stay empty.
    static ScheduleCode split(const QString &code);
    QString joined() const;
};

// The texts a description is made of, in the interface language.
struct ScheduleWords {
    std::array<QString, 3> tasks;  // the captions of RB_act0..RB_act2
    std::array<QString, 7> days;   // the captions of CB_d1..CB_d7
    QString from, to, every, camera;

    static ScheduleWords of(const InterfaceTexts &texts);
};

struct ScheduleRow {
    QString code;
    QString description;
    bool operator==(const ScheduleRow &) const = default;
};

// The entry of the four steps, or nothing when the page refuses it: times not two digits
// each, no camera ticked for a camera task, or no weekday ticked.
std::optional<ScheduleRow> buildScheduleRow(const ScheduleChoice &choice, const ScheduleWords &words);

// `base` with the fields of `code` loaded into it, as far as they reach.
ScheduleChoice choiceOfCode(const QString &code, ScheduleChoice base = {});

// Why a code read from a file cannot be an entry; empty when it can be one.
QString scheduleCodeProblem(const QString &code);

// The rule of a time box: an integer from 0 to `highest` (23 for hours, 59 for minutes).
bool timeFieldAccepts(const QString &text, int highest);

// "100", "010" or "001" for the task.
QString taskCode(ScheduleTask task);

}  // namespace vc
