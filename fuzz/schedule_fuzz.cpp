// schedule.dat: the entries a file holds and a problem line for everything else. The
// entries written back and read again are the same entries, with no problem.
#include "fuzz_input.h"
#include "scheduler/schedule.h"
#include "settings/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const vc::Schedule::Parsed parsed =
        vc::Schedule::parse(vc::decodeStoredText(vc::fuzz::bytesOf(data, size)));
    vc::Schedule schedule;
    for (const vc::ScheduleRow &row : parsed.rows) schedule.store(row);
    const vc::Schedule::Parsed again = vc::Schedule::parse(schedule.text());
    vc::fuzz::require(again.problems.isEmpty(), "a stored entry reads back as a problem");
    vc::fuzz::require(again.rows == schedule.rows(), "entries change when written and read again");
    return 0;
}
