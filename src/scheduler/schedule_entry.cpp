/*
 * Converts between the Scheduler page's choices and an entry code with its description, and checks
 * codes read from a file. buildScheduleRow validates a choice and produces the code and the
 * localized description together. choiceOfCode goes the other way and loads whatever fields a code
 * holds into a starting choice. scheduleCodeProblem names the first rule a stored code breaks.
 * ScheduleCode::split and joined are the shared handling of the four ';'-separated fields.
 */
#include "scheduler/schedule_entry.h"

#include "settings/interface_texts.h"

#include <utility>

namespace vc {
namespace {

bool onlyBits(const QString &text) {
    for (QChar c : text)
        if (c != u'0' && c != u'1') return false;
    return true;
}

// Only '0' to '9' count, so signs, spaces and other scripts' digits are refused before toInt sees
// them.
bool onlyDigits(const QString &text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Anything but exactly two digits becomes empty, which timeFieldAccepts refuses.
QString twoDigits(const QString &field) { return field.size() == 2 && onlyDigits(field) ? field : QString(); }

}  // namespace

// For example "100;08001700;0110;1111100" gives task "100", times "08001700", cameras "0110" and
// days "1111100". "100;0800" leaves cameras and days empty, and "a;b;c;d;e" puts "d;e" in days.
ScheduleCode ScheduleCode::split(const QString &code) {
    ScheduleCode c;
    QString *fields[] = {&c.task, &c.times, &c.cameras};
    int start = 0;
    for (QString *field : fields) {
        const int semicolon = int(code.indexOf(u';', start));
        if (semicolon < 0) {
            *field = code.mid(start);
            return c;
        }
        *field = code.mid(start, semicolon - start);
        start = semicolon + 1;
    }
    c.days = code.mid(start);
    return c;
}

QString ScheduleCode::joined() const { return task + u';' + times + u';' + cameras + u';' + days; }

ScheduleWords ScheduleWords::of(const InterfaceTexts &texts) {
    ScheduleWords w;
    for (int i = 0; i < 3; ++i) w.tasks[i] = texts.msg(QStringLiteral("RB_act%1").arg(i));
    for (int k = 0; k < 7; ++k) w.days[k] = texts.msg(QStringLiteral("CB_d%1").arg(k + 1));
    w.from = texts.msg(QStringLiteral("sch_from"));
    w.to = texts.msg(QStringLiteral("sch_to"));
    w.every = texts.msg(QStringLiteral("sch_every"));
    w.camera = texts.msg(QStringLiteral("sch_camera"));
    return w;
}

QString taskCode(ScheduleTask task) {
    QString code = QStringLiteral("000");
    // The task's value 0 to 2 picks the position of the single '1', so ArmCameras gives "010".
    code[int(task)] = u'1';
    return code;
}

std::optional<ScheduleRow> buildScheduleRow(const ScheduleChoice &choice, const ScheduleWords &words) {
    const int task = int(choice.task);
    QString description = words.tasks[task];

    // Every box must hold two digits within its range: a box holding "7" (or a pasted "ab")
    // makes an entry no tick can ever match.
    const QString times = choice.startHour + choice.startMinute + choice.stopHour + choice.stopMinute;
    // timeFieldAccepts alone lets a one-digit "7" pass, so the size check is what forces two
    // digits per box.
    for (auto [field, highest] : {std::pair{&choice.startHour, 23}, {&choice.startMinute, 59},
                                  {&choice.stopHour, 23}, {&choice.stopMinute, 59}})
        if (field->size() != 2 || !timeFieldAccepts(*field, highest)) return std::nullopt;
    description += words.from + choice.startHour + u':' + choice.startMinute + words.to + choice.stopHour + u':' +
                   choice.stopMinute + words.every;

    QString cameras, cameraText;
    // The system task gets no camera mask and no camera text, and it needs no ticked camera.
    if (choice.task != ScheduleTask::ArmSystem) {
        cameraText = words.camera;
        for (int n = 0; n < kScheduleSlots; ++n) {
            // The mask always has one character per slot. Ticking slots 1 and 2 gives
            // "0110000000000000" and the text words.camera + "1,2,)".
            cameras += choice.cameras[n] ? u'1' : u'0';
            if (choice.cameras[n]) cameraText += QString::number(n) + u',';
        }
        cameraText += u')';
        if (!cameras.contains(u'1')) return std::nullopt;
    }

    QString days;
    for (int k = 0; k < 7; ++k) {
        days += choice.days[k] ? u'1' : u'0';
        // Each ticked day adds its caption and ", " before the camera text is appended.
        if (choice.days[k]) description += words.days[k] + QStringLiteral(", ");
    }
    if (!days.contains(u'1')) return std::nullopt;
    description += cameraText;

    return ScheduleRow{ScheduleCode{taskCode(choice.task), times, cameras, days}.joined(), description};
}

ScheduleChoice choiceOfCode(const QString &code, ScheduleChoice base) {
    const ScheduleCode c = ScheduleCode::split(code);
    // A task field with several '1's takes the last one; a field with none keeps base.task.
    for (int i = 0; i < 3 && i < c.task.size(); ++i)
        if (c.task[i] == u'1') base.task = ScheduleTask(i);
    QString *boxes[] = {&base.startHour, &base.startMinute, &base.stopHour, &base.stopMinute};
    // Times "0800" fill only the start boxes, and the stop boxes keep base's values.
    for (int b = 0; b < 4 && 2 * b < c.times.size(); ++b) *boxes[b] = c.times.mid(2 * b, 2);
    for (int n = 0; n < kScheduleSlots && n < c.cameras.size(); ++n) base.cameras[n] = c.cameras[n] == u'1';
    for (int k = 0; k < 7 && k < c.days.size(); ++k) base.days[k] = c.days[k] == u'1';
    return base;
}

QString scheduleCodeProblem(const QString &code) {
    // Exactly three ';' means split fills all four fields and no field holds a stray ';'.
    if (code.count(u';') != 3) return QStringLiteral("not four fields separated by \";\"");
    const ScheduleCode c = ScheduleCode::split(code);
    if (c.task != QLatin1String("100") && c.task != QLatin1String("010") && c.task != QLatin1String("001"))
        return QStringLiteral("unknown task \"%1\"").arg(c.task);
    if (c.times.size() != 8 || !onlyDigits(c.times)) return QStringLiteral("times \"%1\" are not hhmmhhmm").arg(c.times);
    for (int at : {0, 4}) {
        const QString hour = twoDigits(c.times.mid(at, 2)), minute = twoDigits(c.times.mid(at + 2, 2));
        if (!timeFieldAccepts(hour, 23) || !timeFieldAccepts(minute, 59))
            return QStringLiteral("times \"%1\" are not hhmmhhmm").arg(c.times);
    }
    // An empty camera mask passes this check, for camera tasks too.
    if (c.cameras.size() > kScheduleSlots || !onlyBits(c.cameras))
        return QStringLiteral("camera mask \"%1\" is not up to 16 of 0 and 1").arg(c.cameras);
    if (c.task == QLatin1String("001") && !c.cameras.isEmpty())
        return QStringLiteral("a system task has cameras");
    if (c.days.size() != 7 || !onlyBits(c.days))
        return QStringLiteral("day mask \"%1\" is not seven of 0 and 1").arg(c.days);
    return {};
}

// One digit is accepted here: "7" passes for hours, while "24" does not.
bool timeFieldAccepts(const QString &text, int highest) {
    if (text.isEmpty() || !onlyDigits(text)) return false;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 0 && value <= highest;
}

}  // namespace vc
