#pragma once
// What the control panels, the page turners and the reader screens read of
// the open book's controller: the book record, the folder, the page turner,
// the host's two flags, and closing the book.
//
// The book controller stands above all of them and implements this; they
// hold it as a non-owning link (the book controller owns them).
#include "platform/base/Object.h"

#include <string>

class KXBookEntity;
class KXPageTurner;
class KXBaseControlPanelViewController;
namespace ui { class ViewController; }

class KXBookControllerLink {
public:
    virtual ~KXBookControllerLink() = default;

    // The book record; none before the description was read.
    virtual base::Strong<KXBookEntity> getEntity() const = 0;
    // The publication folder.
    virtual std::string getRootPath() const = 0;
    // The page turner; none for document books and when no turning style
    // matched.
    virtual base::Strong<KXPageTurner> getFlipController() const = 0;
    // The view controller whose view holds the pages.
    virtual base::Strong<ui::ViewController> getFlipBaseViewController() const = 0;
    // The control panel of the book.
    virtual base::Strong<KXBaseControlPanelViewController> getControlPanelViewController() const = 0;
    // The host asked to hide the exit button, the share button.
    virtual bool getIsHideBackBtn() const = 0;
    virtual bool getIsHideWeiboBtn() const = 0;
    // Closes the book (the panels' exit buttons, the EPUB screen's done
    // button).
    virtual void close() = 0;
    // The EPUB screen read its archive and cannot open the book (it has
    // shown its alert, whose OK closes the book): the book says why, as one
    // whose pages cannot be read does. Nothing here.
    virtual void documentCannotBeOpened() {}

protected:
    KXBookControllerLink() = default;
    KXBookControllerLink(const KXBookControllerLink&) = default;
    KXBookControllerLink& operator=(const KXBookControllerLink&) = default;
};
