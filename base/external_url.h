#pragma once

class QUrl;

namespace base {

// Whether an address may be handed to the desktop's own opener: web and mail addresses
// only (http, https, mailto), never a file, a share or another handler's scheme. Pages
// name these addresses, remote ones included.
bool IsOpenableOutside(const QUrl& url);

}  // namespace base
