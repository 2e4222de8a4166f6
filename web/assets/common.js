'use strict';
// What both pages share: reading the service's JSON every few seconds, the time stamp of
// the data, the grey-out once no fresh data came for a minute, the countdown. Every text
// from the service is put on the page with textContent, never as HTML.
const Galloran = (() => {
  const STALE_MS = 60000;
  const POLL_MS = 5000;
  const started = Date.now();
  let freshAt = null;   // this browser's clock when the shown data was read
  let offsetMs = 0;     // the service's clock minus this browser's
  let lastStamp = '';
  let countdownTarget = null;

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }

  async function getJson(url, headers) {
    const ctrl = new AbortController();
    const timer = setTimeout(() => ctrl.abort(), 8000);
    try {
      const r = await fetch(url, {cache: 'no-store', headers: headers || {}, signal: ctrl.signal,
                                  credentials: 'same-origin'});
      let body = null;
      try { body = await r.json(); } catch (e) { body = null; }
      return {status: r.status, body};
    } finally {
      clearTimeout(timer);
    }
  }

  function pad(n) { return String(n).padStart(2, '0'); }
  function clock(ms) {
    const d = new Date(ms);
    return pad(d.getHours()) + ':' + pad(d.getMinutes()) + ':' + pad(d.getSeconds());
  }

  // Polls `url`; `render` gets each answer that carries data. `onRefused` gets the status
  // and body of an answer that does not (no token, a wrong one).
  function poll(url, headers, render, onRefused) {
    async function once() {
      try {
        const {status, body} = await getJson(url, headers);
        if (status === 200 && body && body.atMs) {
          freshAt = Date.now() - (body.ageMs || 0);
          offsetMs = body.atMs + (body.ageMs || 0) - Date.now();
          lastStamp = body.atText;
          document.getElementById('stamp').textContent = 'ข้อมูลเมื่อ ' + body.atText;
          render(body);
        } else if (status === 401 || status === 403) {
          if (onRefused) onRefused(status, body);
        }
      } catch (e) {
        // The service cannot be reached: the last data stays, and greys out in time.
      }
      checkStale();
      setTimeout(once, POLL_MS);
    }
    once();
    setInterval(() => { checkStale(); tick(); }, 1000);
  }

  function checkStale() {
    const since = freshAt === null ? started : freshAt;
    const stale = Date.now() - since > STALE_MS;
    document.body.classList.toggle('stale', stale);
    const banner = document.getElementById('stale');
    banner.hidden = !stale;
    if (stale) {
      banner.textContent = freshAt === null
        ? 'ยังไม่ได้รับข้อมูลจากระบบ'
        : 'ข้อมูลไม่เป็นปัจจุบัน: ไม่ได้รับข้อมูลใหม่ตั้งแต่ ' + lastStamp +
          ' (ข้อมูลที่เห็นเป็นของเก่า)';
    }
  }

  // The countdown to the order cut-off (or the serving time when there is none).
  function setMeal(meal) {
    const parts = ['มื้อ' + (meal.name || meal.code), meal.dateText];
    if (meal.serveAt) parts.push('เสิร์ฟ ' + meal.serveAt);
    document.getElementById('meal').textContent = parts.join('  ');
    countdownTarget = meal.cutoffMs
      ? {ms: meal.cutoffMs, before: 'ปิดรับคำสั่งอาหารใน ', after: 'ปิดรับคำสั่งอาหารแล้ว ' + meal.cutoffText}
      : meal.serveMs
        ? {ms: meal.serveMs, before: 'ถึงเวลาเสิร์ฟใน ', after: 'ถึงเวลาเสิร์ฟแล้ว'}
        : null;
    tick();
  }

  function tick() {
    const e = document.getElementById('countdown');
    if (!countdownTarget) { e.textContent = ''; return; }
    const left = countdownTarget.ms - (Date.now() + offsetMs);
    e.classList.toggle('closing', left > 0 && left < 15 * 60000);
    e.classList.toggle('closed', left <= 0);
    if (left <= 0) { e.textContent = countdownTarget.after; return; }
    const s = Math.floor(left / 1000);
    const h = Math.floor(s / 3600);
    e.textContent = countdownTarget.before + (h > 0 ? h + ':' : '') +
      pad(Math.floor(s / 60) % 60) + ':' + pad(s % 60);
  }

  return {el, getJson, poll, setMeal, clock};
})();
