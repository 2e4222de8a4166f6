'use strict';
// A ward's page: its trays for the meal with their state, and the check of a scanned
// sticker. The ward's token comes in the address after "#" (never sent in the address to
// the service, kept out of its logs and of referrers) and goes in a header.
(() => {
  const {el} = Galloran;
  const ward = decodeURIComponent(location.pathname.replace(/^\/ward\//, '').replace(/\/$/, ''));
  const token = new URLSearchParams(location.hash.replace(/^#/, '')).get('t') || '';
  const headers = token ? {Authorization: 'Bearer ' + token} : {};
  const api = '/api/ward/' + encodeURIComponent(ward);

  function render(d) {
    Galloran.setMeal(d.meal);
    document.title = (d.wardName || d.ward) + ': ถาดอาหาร';
    document.getElementById('meal').prepend(el('span', 'ward-title', (d.wardName || d.ward) + '  '));
    const body = document.querySelector('#trays tbody');
    body.replaceChildren(...d.trays.map((t) => {
      const tr = el('tr', 'tray state-' + t.state);
      tr.append(el('td', 'bed', t.bed), el('td', 'name', t.name), el('td', 'order', t.order),
                el('td', 'state', t.stateText));
      return tr;
    }));
  }

  function refused(status, body) {
    document.getElementById('meal').textContent =
      (body && body.error) || 'ต้องใช้ลิงก์ของหอผู้ป่วยที่ยังไม่หมดอายุ';
    document.querySelector('#trays tbody').replaceChildren();
    document.body.classList.add('refused');
  }

  const input = document.getElementById('qr-code');
  const answer = document.getElementById('qr-answer');
  async function check() {
    const code = input.value.trim();
    if (!code) return;
    answer.className = 'qr-answer';
    answer.textContent = 'กำลังตรวจ…';
    try {
      let r;
      for (let i = 0; i < 5; ++i) {
        r = await Galloran.getJson(api + '/qr?code=' + encodeURIComponent(code), headers);
        if (r.status !== 503) break;
        await new Promise((ok) => setTimeout(ok, 700));
      }
      const b = r.body || {};
      answer.classList.add('qr-' + (b.status || 'error'));
      answer.textContent = b.status === 'current' ? 'ถูกต้อง: สติกเกอร์เป็นปัจจุบัน'
        : (b.text || b.error || 'ตรวจไม่ได้');
    } catch (e) {
      answer.classList.add('qr-error');
      answer.textContent = 'ติดต่อระบบไม่ได้';
    }
    input.select();
  }
  // A USB scanner types the code and presses Enter; a pasted code is checked at once.
  input.addEventListener('keydown', (e) => { if (e.key === 'Enter') check(); });
  input.addEventListener('paste', () => setTimeout(check, 0));

  Galloran.poll(api, headers, render, refused);
})();
