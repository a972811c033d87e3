/*
 * Serves a script that stands in for YouTube's iframe API: it defines window.YT, calls the page's
 * onYouTubeIframeAPIReady once the script has run and onReady 50 ms after a player is made, and
 * reports creations and seeks as image requests.
 */
#include "fake_youtube_support.h"

QByteArray FakeYoutube::playerApi()
{
    return R"JS(
(function () {
  function report(name) { var probe = new Image(); probe.src = 'https://probe.test/event?name=' + encodeURIComponent(name); }
  window.fakeYt = { time: 0, length: 0 };
  window.YT = { Player: function (element, options) {
    var self = this;
    report('yt-created-' + options.videoId);
    this.getCurrentTime = function () { return window.fakeYt.time; };
    this.getDuration = function () { return window.fakeYt.length; };
    this.seekTo = function (seconds) { report('seek-' + seconds); };
    setTimeout(function () { options.events.onReady({ target: self }); }, 50);
  } };
  setTimeout(function () { window.onYouTubeIframeAPIReady(); }, 0);
})();
)JS";
}
