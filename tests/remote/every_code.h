#pragma once
// Texts that hold every 4-digit code, as a guesser would send them.
#include <QString>
#include <QStringList>
#include <functional>

namespace vc::testing {

// One digit string of 10,003 digits holding every 4-digit code once (a de Bruijn sequence
// of order 4 over the ten digits).
inline QString everyFourDigitCodeAsOneString() {
    constexpr int k = 10, n = 4;
    std::vector<int> a(k * n, 0);
    QString out;
    std::function<void(int, int)> db = [&](int t, int p) {
        if (t > n) {
            if (n % p == 0)
                for (int j = 1; j <= p; ++j) out += QChar(u'0' + a[j]);
            return;
        }
        a[t] = a[t - p];
        db(t + 1, p);
        for (int j = a[t - p] + 1; j < k; ++j) {
            a[t] = j;
            db(t + 1, t);
        }
    };
    db(1, 1);
    return out + out.left(n - 1);  // the cycle closed
}

// Every 4-digit code as a token of its own: "0000;0001;...;9999;".
inline QString everyFourDigitCodeAsTokens() {
    QString out;
    for (int i = 0; i < 10000; ++i) out += QStringLiteral("%1;").arg(i, 4, 10, QChar(u'0'));
    return out;
}

}  // namespace vc::testing
