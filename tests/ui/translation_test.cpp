// Each shipped language, page by page, as a user meets it: every visible text comes from the
// language file or from Qt's own translation, and every caption fits its control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "settings/interface_texts.h"
#include "station/station.h"
#include "support/station_fixture.h"
#include "ui/form_main.h"
#include "ui/form_setup.h"
#include "ui/help_window.h"
#include "ui/monitors.h"
#include "ui/network_camera_form.h"
#include "ui/qt_language.h"
#include "ui/setup_centre.h"

namespace {

// Texts the same in every language: names, units, protocols and codecs.
const QStringList kSameInEveryLanguage = {
    QStringLiteral("Vigilcore"), QStringLiteral("FTP"), QStringLiteral("REC"), QStringLiteral("ARM"),
    QStringLiteral("Log"), QStringLiteral("OK"),  QStringLiteral("SMTP"), QStringLiteral("POP3"),
    QStringLiteral("TCP"), QStringLiteral("GSM"), QStringLiteral("MB"), QStringLiteral("Mb"),
    QStringLiteral("KB"), QStringLiteral("Test camera 0"), QStringLiteral("Test camera 1"),
};

// Whether `text` is made of the language's texts: what is left after taking out every text
// of the file (longest first) and the exempt names is only digits, signs and blanks.
class LanguageTexts {
public:
    explicit LanguageTexts(const vc::ValueList &lang) {
        for (const QString &line : lang.lines()) {
            QString value = vc::ValueList::valueOf(line).trimmed();
            // A text with a place holder stands for its words around it.
            for (const QString &part : value.split(QRegularExpression(QStringLiteral("%\\d"))))
                if (part.trimmed().size() >= 2) pieces_ << part.trimmed();
        }
        pieces_ << kSameInEveryLanguage;
        std::sort(pieces_.begin(), pieces_.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    }
    bool covers(QString text) const {
        text.remove(u'&');
        for (const QString &p : pieces_) text.replace(p, QStringLiteral(" "));
        static const QRegularExpression rest(QStringLiteral("^[\\s\\d.,:;!?()\\[\\]/%+\\-x#<>=*'\"]*$"));
        return rest.match(text).hasMatch();
    }

private:
    QStringList pieces_;
};

struct Problem {
    QString where, text, why;
};

QString pathOf(const QWidget *w) {
    QStringList names;
    for (const QObject *o = w; o; o = o->parent())
        if (!o->objectName().isEmpty()) names.prepend(o->objectName());
    return names.join(u'/');
}

bool isQtsOwn(const QWidget *w) {
    // Standard buttons of a button box carry Qt's translation.
    return qobject_cast<const QDialogButtonBox *>(w->parentWidget()) != nullptr ||
           w->objectName().startsWith(QLatin1String("qt_"));
}

// The visible captions under `root`: labels, buttons, check and radio boxes, tabs.
void inspect(QWidget *root, const LanguageTexts &lang, QList<Problem> &problems) {
    auto check = [&](QWidget *w, const QString &text, int room, int needed) {
        if (text.trimmed().isEmpty()) return;
        if (!isQtsOwn(w) && !lang.covers(text)) problems.append({pathOf(w), text, QStringLiteral("not from the language")});
        if (needed > room) problems.append({pathOf(w), text, QStringLiteral("cut off: %1 px for %2").arg(room).arg(needed)});
    };
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        const QFontMetrics fm(w->font());
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->textFormat() == Qt::RichText || l->text().contains(u'<') || l->wordWrap() || !l->pixmap().isNull()) {
                if (!l->text().contains(u'<') && !isQtsOwn(l) && !lang.covers(l->text()))
                    problems.append({pathOf(l), l->text(), QStringLiteral("not from the language")});
                continue;
            }
            const QString text = l->text().split(u'\n').first();
            check(l, l->text(), l->contentsRect().width(), fm.horizontalAdvance(text));
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // A button needs at least the room its own size hint asks for its caption.
            check(b, b->text(), b->width(), b->sizeHint().width());
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i)) continue;
                // A tab narrower than its caption shows it elided.
                check(bar, bar->tabText(i), bar->tabRect(i).width(), QFontMetrics(bar->font()).horizontalAdvance(bar->tabText(i)));
            }
        }
    }
}

class TranslationTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        vc::setMonitorsForTesting([] { return QList<QRect>{{0, 0, 1920, 1080}}; });
        fixture = std::make_unique<vc::testing::StationFixture>(QStringList{vc::testing::quickCamera(), vc::testing::quickCamera()});
        QDir().mkpath(fixture->dir.filePath("Lang"));
        QFile::remove(fixture->dir.filePath("Lang/default.lan"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/") + QLatin1String(GetParam()),
                                fixture->dir.filePath("Lang/default.lan")));
        form = std::make_unique<vc::TFormMain>(*fixture->station);
        form->startUp();
        form->show();
        centre().errorBox = [](const QString &) {};
    }
    void TearDown() override {
        form.reset();
        fixture.reset();
        vc::setMonitorsForTesting({});
        vc::applyLanguageToQt(vc::ValueList());  // the next tests meet Qt untranslated
    }
    vc::SetupCentre &centre() { return form->centre(); }
    void look(QWidget *root, const char *where) {
        const LanguageTexts lang(fixture->station->texts().Lang);
        QList<Problem> found;
        inspect(root, lang, found);
        for (const Problem &p : found)
            ADD_FAILURE() << GetParam() << ", " << where << ": " << p.where.toStdString() << " \"" << p.text.toStdString()
                          << "\": " << p.why.toStdString();
    }

    std::unique_ptr<vc::testing::StationFixture> fixture;
    std::unique_ptr<vc::TFormMain> form;
};

}  // namespace

TEST_P(TranslationTest, EveryPageAndDialogSpeaksTheLanguageAndFits) {
    look(form.get(), "main window");
    centre().SB_SetupClick();
    QWidget *window = centre().window();
    look(window, "home page");
    centre().SB_syssetClick();
    for (int tag = 0; tag < 6; ++tag) {
        centre().pages().sys.pageButtons[tag]->click();
        QWidget *page = centre().pages().sys.PGC_sys->currentWidget();
        // Every inner page of a settings page too.
        const auto inner = page->findChildren<QTabWidget *>();
        if (inner.isEmpty()) look(window, "settings page");
        for (QTabWidget *tabs : inner)
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                look(window, "settings page");
            }
    }
    centre().SB_cancelClick();
    centre().pages().SB_camset->click();
    look(window, "camera page");
    centre().SB_cancelClick();
    centre().pages().SB_scheduler->click();
    look(window, "scheduler page");
    centre().SB_cancelClick();
    centre().pages().SB_about->click();
    look(window, "about page");

    vc::NetworkCameraForm dialog(fixture->station->texts(), vc::SourceEntry{}, window);
    dialog.offerSlots({QStringLiteral("Test camera 0")}, 0);
    dialog.show();
    look(&dialog, "add network camera");

    vc::HelpWindow &help = centre().helpWindow();
    help.showTopic(QStringLiteral("ConfigurationCenter"));
    look(&help, "help window");
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, TranslationTest, ::testing::Values("default.lan", "Deutsch.lan"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QString::fromLatin1(info.param).section(u'.', 0, 0).toStdString();
                         });
