#pragma once
// The web view of the out-of-process browser engine (what WebView::create
// makes outside tests).
#include "platform/web/WebView.h"

namespace web {

base::Strong<WebView> makeEngineWebView(const gfx::Rect& frame);

} // namespace web
