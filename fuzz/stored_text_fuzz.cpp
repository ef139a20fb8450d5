// Language files, camera profiles and the deciphered settings text: bytes decoded as the
// station decodes a stored file, then read as "name=value" lines. Whatever the bytes, the
// lines written back and read again are the same lines, and every lookup answers.
#include "fuzz_input.h"
#include "settings/stored_file.h"
#include "settings/text_encoding.h"
#include "settings/value_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = vc::decodeStoredText(vc::fuzz::bytesOf(data, size));
    // The checks that decide whether a stored file is kept aside as unreadable.
    (void)vc::binaryTextProblem(text);
    const bool settingsText = vc::settingsTextProblem(text).isEmpty();
    vc::ValueList list;
    list.setText(text);
    if (settingsText) {
        bool named = false;
        for (const QString &line : list.lines()) named = named || line.indexOf(u'=') > 0;
        vc::fuzz::require(named, "a text without a name=value line passed as settings");
    }
    // Every line is checked; lookups go by the first names only, since each is a walk
    // through the list (a language file has about a thousand lines).
    int lookups = 0;
    for (const QString &line : list.lines()) {
        vc::fuzz::require(!line.contains(QChar('\r')) && !line.contains(QChar('\n')),
                          "a line holds a line break");
        const QString name = vc::ValueList::nameOf(line);
        if (!name.isEmpty() && ++lookups <= 32) (void)list.value(name);
    }
    vc::ValueList again;
    again.setText(list.text());
    vc::fuzz::require(again.lines() == list.lines(), "lines change when written and read again");
    return 0;
}
