#pragma once
// The component of an HTML5 object: the start page of a web folder exported
// with the publication, shown in a web view at the object's place. The web
// view reads files of the page's own folder only.
//
// The whole root view stays hidden until a load finishes while the component
// is not hidden. A start page that fails to load is tried once more directly
// in the publication folder; if that fails too the object stays hidden. A tap
// runs the object's tap behaviours; a pan on it is caught and does nothing.
#include "page/Component.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/web/WebView.h"

#include <memory>
#include <string>

class HTML5Entity;

class Html5Component : public Component, public web::WebViewDelegate, public ui::GestureRecognizerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Html5Component();

public:
    ~Html5Component() override;

    // The start page: the publication folder ("/book" inserted when it
    // ends with ".app"), the record's folder name and index name. Names that
    // would leave the publication folder give no page (the load then fails
    // as for a missing page).
    static std::string startPagePath(const std::string& rootPath, const std::string& folderName,
                                     const std::string& indexName);

    // Builds the hidden root view with the web view at (0, 0, width, height)
    // clipping its content, the tap and pan recognisers and the request (an
    // HTML5Entity; any other record leaves the component without a view).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // The base start (its `play` does nothing), then the web view loads
    // `request`.
    void beginView() override;
    // The pan recogniser's action: nothing.
    void didPan();

    void webViewDidFinishLoad(web::WebView& view) override;
    void webViewDidFailLoad(web::WebView& view, const web::WebError& error) override;

    bool gestureRecognizerShouldBegin(ui::GestureRecognizer* recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer* recognizer,
                                                        ui::GestureRecognizer* other) override;

    // ---- fields ----
    std::string request;   // file address of the start page; empty: none
    base::Strong<web::WebView> curWebView;
    bool isFirstFail = true;
    std::shared_ptr<HTML5Entity> entity;

protected:
    void teardown() override;

private:
    void loadRequest();
};
