// Reports what a test page saw to the test, as the JSON text of the document title: a
// list of [tag, arguments] entries, oldest first (read back by tests::PageLog).
var seen = [];
function report(tag, args) { seen.push([tag, args]); document.title = JSON.stringify(seen); }
function callAndReport(tag, name, args) {
  channel.call(name, function() { report(tag, Array.prototype.slice.call(arguments)); }, args);
}
