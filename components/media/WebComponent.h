#pragma once
// The component of a web object: the author's address shown in a web view
// at the object's place, a grey spinning indicator while it loads, and a
// behaviour that sends the view to another address.
//
// The web view stays hidden until a load finishes while the component is not
// hidden; the indicator shows at each load start and hides at the end of all
// loading. A failed load leaves the web view hidden and the indicator
// spinning. An address that does not parse loads nothing and shows nothing,
// and so does a file address that does not lie inside the publication folder
// (with a trace); a local page reads files of the publication folder only.
#include "page/Component.h"

#include "platform/web/WebView.h"

#include <memory>
#include <string>

class WebEntity;
namespace ui { class ActivityIndicator; class View; }

class WebComponent : public Component, public web::WebViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    WebComponent();

public:
    ~WebComponent() override;

    // Builds the hidden web view at (0, 0, width, height) inside a plain
    // root view, and the request for the record's address (a WebEntity; any
    // other record leaves the component without a view).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // The base start, then `play`: an object that starts with its page loads
    // its address twice.
    void beginView() override;
    // The web view loads `request`.
    void play() override;
    // Loads the address of the text, when there is a text; `request` stays,
    // so a later `play` loads the record's address again.
    void changeUrl(const std::string& text) override;

    void webViewDidStartLoad(web::WebView& view) override;
    void webViewDidFinishLoad(web::WebView& view) override;
    void webViewDidFailLoad(web::WebView& view, const web::WebError& error) override;

    // ---- fields ----
    std::string request;                           // the address; empty when it did not parse
    base::Strong<web::WebView> curWebView;
    base::Strong<ui::ActivityIndicator> activeView;   // made at the first load start

protected:
    void teardown() override;

private:
    void loadAddress(const std::string& address);

    std::string publicationFolder_;
};
