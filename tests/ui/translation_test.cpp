// Each shipped language, page by page, as a user meets it: every visible text comes from the
// language file or from Qt's own translation, and every caption fits its control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include "camera/camera_slot.h"
#include "camera/camera_slots.h"
#include "settings/interface_texts.h"
#include "station/station.h"
#include "support/station_fixture.h"
#include "ui/form_main.h"
#include "ui/form_setup.h"
#include "ui/help_window.h"
#include "ui/log_view.h"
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

// Lists whose entries are the machine's or the operator's own names (devices, codecs,
// ports, folders, file formats), not texts of the station: they are only checked to fit.
const QStringList kListsOfNames = {
    QStringLiteral("LCB_VideoDevice"), QStringLiteral("LCB_VideoInput"), QStringLiteral("LCB_AudioDevice"),
    QStringLiteral("LCB_vcodec"),      QStringLiteral("LCB_acodec"),     QStringLiteral("CBox_comport"),
    QStringLiteral("DirectoryListBox1"), QStringLiteral("LCB_container"),
};

// `text` without its absolute paths ("/srv/video"): the machine's names, not words.
QString withoutPaths(QString text) {
    static const QRegularExpression path(QStringLiteral("(^|\\s)/\\S*"));
    return text.replace(path, QStringLiteral(" "));
}

bool holdsNames(const QWidget *w) { return kListsOfNames.contains(w->objectName()); }

// The room an item view gives the text of `index`: its cell, cut at the viewport's edge
// when the view cannot scroll sideways to the rest.
int roomOf(const QAbstractItemView *view, const QModelIndex &index) {
    QRect cell = view->visualRect(index);
    if (view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) cell = cell.intersected(view->viewport()->rect());
    return cell.width();
}

// Whether `view` (a tree or table) hides `column`: the user never sees its texts.
bool columnHidden(const QAbstractItemView *view, int column) {
    if (auto *tree = qobject_cast<const QTreeView *>(view)) return tree->isColumnHidden(column);
    if (auto *table = qobject_cast<const QTableView *>(view)) return table->isColumnHidden(column);
    return false;
}

// The width an item's text needs in a view: its text, its icon, and the margins the style
// keeps on both sides of it.
int neededIn(const QAbstractItemView *view, const QModelIndex &index) {
    const QFontMetrics fm(view->font());
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    int needed = fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * margin;
    if (!index.data(Qt::DecorationRole).isNull()) needed += view->iconSize().width() + 2 * margin;
    return needed;
}

// The visible captions under `root`: labels, buttons, check and radio boxes, tabs, every
// entry of a combo box (each is shown in its field once chosen) and of a list or table.
void inspect(QWidget *root, const LanguageTexts &lang, QList<Problem> &problems) {
    auto check = [&](QWidget *w, const QString &text, int room, int needed) {
        if (text.trimmed().isEmpty()) return;
        if (!isQtsOwn(w) && !holdsNames(w) && !lang.covers(withoutPaths(text)))
            problems.append({pathOf(w), text, QStringLiteral("not from the language")});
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
        } else if (auto *box = qobject_cast<QComboBox *>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = box->isEditable();
            option.frame = box->hasFrame();
            const int room = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
            for (int i = 0; i < box->count(); ++i) {
                const int icon = box->itemIcon(i).isNull() ? 0 : box->iconSize().width() + 4;
                check(box, box->itemText(i), room, fm.horizontalAdvance(box->itemText(i)) + icon);
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            // A column's title must fit its column.
            if (header->orientation() != Qt::Horizontal || !header->model()) continue;
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section)) continue;
                const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
                check(header, text, header->sectionSize(section), fm.horizontalAdvance(text) + 2 * margin);
            }
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                    if (columnHidden(view, column)) continue;
                    const QModelIndex index = model->index(row, column, view->rootIndex());
                    check(view, index.data(Qt::DisplayRole).toString(), roomOf(view, index), neededIn(view, index));
                }
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i)) continue;
                // A tab narrower than its caption shows it elided.
                check(bar, bar->tabText(i), bar->tabRect(i).width(), QFontMetrics(bar->font()).horizontalAdvance(bar->tabText(i)));
            }
        }
    }
}

// The log view's lines: after the time, each is the language's texts around the station's
// own data (numbers, file paths, camera titles), and its date is written the language's way.
void inspectLog(const vc::LogView &log, const LanguageTexts &lang, const QLocale &locale, const QStringList &titles,
                QList<Problem> &problems) {
    static const QRegularExpression path(QStringLiteral("\\S*/\\S*"));
    for (QTextBlock block = log.document()->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        const QDate date = locale.toDate(line.section(u' ', 0, 0), QLocale::ShortFormat);
        if (!date.isValid() || date.month() != QDate::currentDate().month() || date.day() != QDate::currentDate().day())
            problems.append({QStringLiteral("RE_Log"), line, QStringLiteral("date not in the language's format")});
        // "<date> <time>: <marker> <text>"
        QString text = line.section(QStringLiteral(": "), 1).section(u' ', 1);
        text.remove(path);
        for (const QString &title : titles) text.replace(title, QStringLiteral(" "));
        if (!lang.covers(text)) problems.append({QStringLiteral("RE_Log"), line, QStringLiteral("not from the language")});
    }
}

// The blocks of a help page's text, trimmed.
QStringList blocksOf(const QTextDocument &page) {
    QStringList blocks;
    for (QTextBlock block = page.begin(); block.isValid(); block = block.next())
        if (!block.text().trimmed().isEmpty()) blocks << block.text().trimmed();
    return blocks;
}

// A help page as the window shows it: in the language (no sentence of three words or more
// left as the English page has it, when the language is not English), its bold and italic
// captions those of the language file (they name the buttons and boxes), and every link
// leading to a shipped page.
void inspectHelp(const QTextBrowser &browser, const QString &topic, const LanguageTexts &lang, bool english,
                 QList<Problem> &problems) {
    const QString where = QStringLiteral("help ") + topic;
    if (!english) {
        QFile shipped(QStringLiteral(":/help/") + topic + QStringLiteral(".html"));
        if (!shipped.open(QIODevice::ReadOnly)) {
            problems.append({where, topic, QStringLiteral("no English page to compare with")});
            return;
        }
        QTextDocument englishPage;
        englishPage.setHtml(QString::fromUtf8(shipped.readAll()));
        const QStringList englishBlocks = blocksOf(englishPage);
        for (const QString &block : blocksOf(*browser.document()))
            if (block.split(u' ', Qt::SkipEmptyParts).size() >= 3 && englishBlocks.contains(block))
                problems.append({where, block, QStringLiteral("left in English")});
    }
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0) continue;  // titles are bold by their kind
        QString caption;
        auto endCaption = [&] {
            if (!caption.trimmed().isEmpty() && !lang.covers(caption.trimmed()))
                problems.append({where, caption.trimmed(), QStringLiteral("caption not from the language")});
            caption.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isAnchor()) {
                const QUrl target = browser.source().resolved(QUrl(format.anchorHref()));
                if (target.scheme() == QLatin1String("qrc") && !QFile::exists(u':' + target.path()))
                    problems.append({where, format.anchorHref(), QStringLiteral("link to no page")});
            }
            if (format.fontWeight() >= QFont::Bold || format.fontItalic()) caption += fragment.text();
            else endCaption();
        }
        endCaption();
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
        form = std::make_unique<vc::MainWindow>(*fixture->station);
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
    // The texts of the language file itself: the station fills what the file lacks from
    // English, and those texts are exactly the untranslated ones.
    vc::ValueList fileTexts() const {
        QFile file(fixture->dir.filePath("Lang/default.lan"));
        vc::ValueList texts;
        if (file.open(QIODevice::ReadOnly)) texts.setText(QString::fromUtf8(file.readAll()));
        return texts;
    }
    void look(QWidget *root, const char *where) {
        const LanguageTexts lang(fileTexts());
        QList<Problem> found;
        inspect(root, lang, found);
        for (const Problem &p : found)
            ADD_FAILURE() << GetParam() << ", " << where << ": " << p.where.toStdString() << " \"" << p.text.toStdString()
                          << "\": " << p.why.toStdString();
    }

    std::unique_ptr<vc::testing::StationFixture> fixture;
    std::unique_ptr<vc::MainWindow> form;
};

}  // namespace

TEST_P(TranslationTest, EveryPageAndDialogSpeaksTheLanguageAndFits) {
    look(form.get(), "main window");
    centre().openSetup();
    QWidget *window = centre().window();
    look(window, "home page");
    centre().showSettingsPages();
    for (int tag = 0; tag < 6; ++tag) {
        centre().pages().sys.pageButtons[tag]->click();
        QWidget *page = centre().pages().sys.settingsTabs->currentWidget();
        // Every inner page of a settings page too.
        const auto inner = page->findChildren<QTabWidget *>();
        if (inner.isEmpty()) look(window, "settings page");
        for (QTabWidget *tabs : inner)
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                look(window, "settings page");
            }
    }
    centre().cancelSettings();
    centre().pages().cameraButton->click();
    look(window, "camera page");
    centre().cancelSettings();
    centre().pages().schedulerButton->click();
    look(window, "scheduler page");
    centre().cancelSettings();
    centre().pages().aboutButton->click();
    look(window, "about page");

    vc::NetworkCameraForm dialog(fixture->station->texts(), vc::SourceEntry{}, window);
    dialog.offerSlots({QStringLiteral("Test camera 0")}, 0);
    dialog.show();
    look(&dialog, "add network camera");

    vc::HelpWindow &help = centre().helpWindow();
    help.showTopic(QStringLiteral("ConfigurationCenter"));
    look(&help, "help window");
}

TEST_P(TranslationTest, TheLogViewSpeaksTheLanguageWithItsDates) {
    const vc::ValueList &lang = fixture->station->texts().values;
    ASSERT_GT(form->logView()->lineCount(), 3) << "the start-up is logged";
    QStringList titles;
    for (int n = 0; n < vc::CameraSlots::kCount; ++n) titles << vc::cameraName(fixture->cameras().slot(n), fixture->station->texts());
    QList<Problem> found;
    inspectLog(*form->logView(), LanguageTexts(fileTexts()), QLocale(lang.value(QStringLiteral("lang_locale"))), titles, found);
    for (const Problem &p : found) ADD_FAILURE() << GetParam() << ": \"" << p.text.toStdString() << "\": " << p.why.toStdString();
}

TEST_P(TranslationTest, EveryHelpPageSpeaksTheLanguageAndNamesItsCaptions) {
    const vc::ValueList &lang = fixture->station->texts().values;
    const bool english = QLocale(lang.value(QStringLiteral("lang_locale"))).language() == QLocale::English;
    const LanguageTexts texts(fileTexts());
    vc::HelpWindow &help = centre().helpWindow();
    const QStringList topics = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_GE(topics.size(), 10);
    QList<Problem> found;
    for (const QString &page : topics) {
        const QString topic = QFileInfo(page).completeBaseName();
        ASSERT_TRUE(help.showTopic(topic)) << topic.toStdString();
        inspectHelp(*help.browser(), topic, texts, english, found);
    }
    for (const Problem &p : found)
        ADD_FAILURE() << GetParam() << ", " << p.where.toStdString() << ": \"" << p.text.toStdString() << "\": " << p.why.toStdString();
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, TranslationTest, ::testing::Values("default.lan", "Deutsch.lan"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QString::fromLatin1(info.param).section(u'.', 0, 0).toStdString();
                         });
