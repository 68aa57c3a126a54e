#pragma once

// What a window shows in words, and whether all of it reads in one interface language: every
// caption, label, button, tab, hint, placeholder, list row and menu item of a window and its
// children, each with where it stands.

#include "core/translator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QWidget>

#include <map>
#include <vector>

struct TShownText {
    QString Where;  // object name of the widget (and what of it)
    QString Text;
};

namespace shown_texts {

inline QString NameOf(const QObject* o) {
    const QString name = o->objectName();
    return name.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : name;
}

inline QString Plain(const QString& text) {
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

inline void Add(std::vector<TShownText>& out, const QObject* o, const char* what, const QString& text) {
    if (!text.trimmed().isEmpty()) out.push_back({NameOf(o) + QLatin1Char('.') + QLatin1String(what), Plain(text)});
}

inline void AddActions(std::vector<TShownText>& out, const QWidget* owner, const QList<QAction*>& actions) {
    for (const QAction* a : actions) {
        if (a->isSeparator()) continue;
        const QObject* named = a->objectName().isEmpty() ? static_cast<const QObject*>(owner) : a;
        Add(out, named, "action", a->text());
        if (a->toolTip() != a->text() && a->toolTip() != QString(a->text()).remove(QLatin1Char('&')))
            Add(out, named, "actionHint", a->toolTip());
    }
}

}  // namespace shown_texts

// Every text of the window and of the widgets and menus in it. Widgets named in `data` show
// what the user or the server gave (values, names of boards): their contents (and, for a
// window, its title) are left out, their hints stay in.
inline std::vector<TShownText> ShownTexts(QWidget* window, const QStringList& data = {}) {
    using namespace shown_texts;
    std::vector<TShownText> out;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        const bool isData = data.contains(w->objectName());
        if (w->isWindow() && !isData) Add(out, w, "title", w->windowTitle());
        Add(out, w, "hint", w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!isData) Add(out, w, "text", label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            Add(out, w, "text", button->text());
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            Add(out, w, "title", box->title());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) Add(out, w, "tab", tabs->tabText(i));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            Add(out, w, "placeholder", edit->placeholderText());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (!isData && !combo->isEditable())
                for (int i = 0; i < combo->count(); ++i) Add(out, w, "item", combo->itemText(i));
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            if (!isData)
                for (int i = 0; i < list->count(); ++i) Add(out, w, "row", list->item(i)->text());
        } else if (auto* menu = qobject_cast<QMenu*>(w)) {
            Add(out, w, "title", menu->title());
            AddActions(out, w, menu->actions());
        } else if (auto* bar = qobject_cast<QToolBar*>(w)) {
            Add(out, w, "title", bar->windowTitle());
            AddActions(out, w, bar->actions());
        }
    }
    return out;
}

// Words that read the same in every language: names of the product, codes and the keys as the
// keyboard prints them.
inline const QStringList& ProperNames() {
    static const QStringList names = {"RAVO", "Quillet", "Systems", "ISIN",   "EDRPOU", "HTTP",      "HTTPS", "TLS",
                                      "URL",  "TCP",     "IP",      "SQL",    "Ctrl",   "Shift",     "Alt",   "F2",
                                      "JSON", "CSV",     "PDF",     "RPS",    "ID",     "English",   "Del",   "Ins",
                                      "Home", "End",     "PgUp",    "PgDown", "Esc",    "Backspace", "Tab",   "Enter"};
    return names;
}

// What in the text is not of the language (index of TLanguages); empty when it all is. Words of
// the proper names, digits and signs belong to every language.
inline QString ForeignPart(const QString& text, int language) {
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    static const QRegularExpression russianOnly(QStringLiteral("[ыэъёЫЭЪЁ]"));
    static const QRegularExpression ukrainianOnly(QStringLiteral("[іїєґІЇЄҐ]"));
    if (language == 0) {
        const auto m = cyrillic.match(text);
        return m.hasMatch() ? m.captured() : QString();
    }
    for (auto it = latinWord.globalMatch(text); it.hasNext();) {
        const QString word = it.next().captured();
        if (!ProperNames().contains(word)) return word;
    }
    const auto m = (language == 1 ? ukrainianOnly : russianOnly).match(text);
    return m.hasMatch() ? m.captured() : QString();
}

// The mnemonic letter of a caption ("&x"), lower case; empty when it has none.
inline QString MnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QString();
}

// Pairs of controls of the window that are in sight together and share a mnemonic. Controls on
// different pages of a tab or stack widget are never in sight together.
inline QStringList SharedMnemonics(QWidget* window) {
    struct TCaptioned {
        QWidget* Widget;
        QString Text;
        const QWidget* Page;
    };
    auto pageOf = [window](const QWidget* w) -> const QWidget* {
        for (const QWidget* p = w; p && p != window; p = p->parentWidget())
            if (p->parentWidget() && qobject_cast<const QStackedWidget*>(p->parentWidget())) return p;
        return nullptr;
    };
    std::vector<TCaptioned> captioned;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window) continue;  // a dialog of its own
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            captioned.push_back({w, label->text(), pageOf(w)});
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            captioned.push_back({w, button->text(), pageOf(w)});
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) captioned.push_back({w, tabs->tabText(i), pageOf(w)});
    }
    QStringList shared;
    for (size_t i = 0; i < captioned.size(); ++i)
        for (size_t j = i + 1; j < captioned.size(); ++j) {
            const TCaptioned& a = captioned[i];
            const TCaptioned& b = captioned[j];
            const QString letter = MnemonicOf(a.Text);
            if (letter.isEmpty() || letter != MnemonicOf(b.Text)) continue;
            if (a.Page && b.Page && a.Page != b.Page) continue;
            shared << a.Text + QStringLiteral(" / ") + b.Text;
        }
    return shared;
}

// Items of one menu sharing a mnemonic (items with the same caption stand for one command).
inline QStringList SharedMnemonics(const QList<QAction*>& items) {
    std::map<QString, QString> seen;
    QStringList shared;
    for (const QAction* a : items) {
        if (a->isSeparator()) continue;
        const QString letter = MnemonicOf(a->text());
        if (letter.isEmpty()) continue;
        auto [it, fresh] = seen.emplace(letter, a->text());
        if (!fresh && it->second != a->text()) shared << it->second + QStringLiteral(" / ") + a->text();
    }
    return shared;
}
