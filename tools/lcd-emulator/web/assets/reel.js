// The page's Record button, which records a reel in the emulator's memory and downloads it on
// Stop, and the note that the picture is stale.
'use strict';

const recordButton = document.getElementById('record');
const staleNote = document.getElementById('stale');
let reelToken = null;

async function answerOf(response) {
  if (!response.ok) throw new Error((await response.text()).trim());
  return response;
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function showRecording(recording) {
  recordButton.textContent = recording ? 'Stop' : 'Record';
  recordButton.classList.toggle('recording', recording);
}

async function startReel() {
  const answer = await answerOf(await fetch('/reels', { method: 'POST' }));
  reelToken = (await answer.json()).reel;
  showRecording(true);
  say('recording what the LCD shows; Stop downloads the reel');
}

async function stopReel() {
  const token = reelToken;
  reelToken = null;
  showRecording(false);
  const answer = await answerOf(await fetch(`/reels/${token}/stop`, { method: 'POST' }));
  const reel = await answer.blob();
  const name = `reel-${timeStamp()}.png`;
  download(reel, name);
  say(`reel downloaded: ${name} (${reel.size} bytes)`);
}

recordButton.addEventListener('click', async () => {
  recordButton.disabled = true;
  try {
    await (reelToken ? stopReel() : startReel());
  } catch (failed) {
    say(`no reel: ${failed.message}`);
  }
  recordButton.disabled = false;
});

// A page that goes away while recording can no longer download its reel: the emulator lets it go
// at once rather than keep it in memory until newer reels end it.
window.addEventListener('pagehide', () => {
  if (reelToken) navigator.sendBeacon(`/reels/${reelToken}/stop`);
});

document.addEventListener('lcd-state', (event) => {
  const seconds = event.detail.stale;
  staleNote.hidden = !(seconds > 0);
  staleNote.textContent = seconds > 0 ? `no new picture for ${seconds} s` : '';
});
