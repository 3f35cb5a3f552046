// Runs inside the module before it starts.

// SDL's audio start-up asks for this: browsers hold an audio context until the player's first
// gesture, so resume it on each gesture until it runs. Chrome counts key presses, clicks and the
// end of a touch as gestures (not the start of one).
function autoResumeAudioContext(ctx) {
  var events = ["keydown", "mousedown", "pointerup", "touchend", "click"];
  function resume() {
    if (ctx.state === "suspended") ctx.resume();
    if (ctx.state === "running") {
      events.forEach(function (type) {
        document.removeEventListener(type, resume, true);
      });
    }
  }
  events.forEach(function (type) {
    document.addEventListener(type, resume, true);
  });
}
