// Property sheets and their pages: tabbed modal dialogs whose pages outlive their windows.
#pragma once

#include "platform/DialogService.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QTabWidget;

namespace brenvox::platform {

class PropertySheet;

// One page of a sheet. The page object lives as long as its owner (a sheet member of a view)
// and keeps its members between openings; its window is made anew each time the sheet opens,
// when the page is first shown, and destroyed when the sheet closes. The hooks, in order:
// createControls and onCreated when the window is made, onSetActive each time the page
// becomes current, onKillActive before another page becomes current or the sheet takes OK
// (false refuses), then onOk or onCancel for every page whose window exists.
class PropertyPage {
public:
    explicit PropertyPage(QString title = {});
    virtual ~PropertyPage();
    PropertyPage(const PropertyPage&) = delete;
    PropertyPage& operator=(const PropertyPage&) = delete;

    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    // The page's window while the sheet is open and the page was shown, else null.
    QWidget* widget() const { return m_widget; }
    // A control of the page's window by id, of type T; null when there is none.
    template <class T = QWidget>
    T* control(int id) const {
        return m_widget ? m_widget->findChild<T*>(QString::number(id)) : nullptr;
    }

protected:
    friend class PropertySheet;
    // Builds the controls into the fresh window `page`, every control named by its id.
    virtual void createControls(QWidget& page) = 0;
    virtual void onCreated() {}
    virtual void onSetActive() {}
    virtual bool onKillActive() { return true; }
    virtual void onOk() {}
    virtual void onCancel() {}

private:
    QString m_title;
    QPointer<QWidget> m_widget;
};

// A modal sheet of pages (not owned: the pages are members of the sheet's owner). OK is the
// button named "1", Cancel "2"; closing with the close box counts as Cancel.
class PropertySheet {
public:
    explicit PropertySheet(QString title = {});
    virtual ~PropertySheet();
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    void setTitle(const QString& title) { m_title = title; }
    const QString& title() const { return m_title; }
    void addPage(PropertyPage* page);
    // The texts of the OK and Cancel buttons at the next opening.
    void setButtonTexts(const QString& ok, const QString& cancel) {
        m_okText = ok;
        m_cancelText = cancel;
    }
    int pageCount() const { return int(m_pages.size()); }

    // The page shown first at the next opening.
    void setStartPage(int index) { m_startPage = index; }
    // While open: makes another page current (the current page's onKillActive may refuse).
    bool setActivePage(int index);
    int activePage() const { return m_active; }

    // Shows the sheet modally; OK when it was confirmed.
    DialogResult exec(QWidget* parent = nullptr);
    // The sheet's window while it is open, else null.
    QDialog* window() const { return m_window; }
    // While open: confirm or cancel as the buttons do.
    void pressOk();
    void pressCancel();

protected:
    // After the sheet's window and its first page were made.
    virtual void onInitSheet() {}

private:
    void showPage(int index);

    QString m_title;
    QString m_okText = QStringLiteral("OK");
    QString m_cancelText = QStringLiteral("Cancel");
    std::vector<PropertyPage*> m_pages;
    int m_startPage = 0;
    int m_active = -1;
    QDialog* m_window = nullptr;
    QTabWidget* m_tabs = nullptr;
    bool m_switching = false;
};

} // namespace brenvox::platform
