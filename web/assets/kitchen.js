'use strict';
// The kitchen's wall: per ward the census lines, NPO, beds with no order yet, the changes
// since the last print coloured by age, and the pulls pinned in red until acknowledged.
(() => {
  const {el} = Galloran;

  function person(x) {
    return 'เตียง ' + (x.bed || '-') + (x.initials ? ' ' + x.initials : '');
  }

  function wardCard(w, lines) {
    const card = el('section', 'ward-card');
    card.dataset.ward = w.ward;
    if (w.pulls.length) card.classList.add('has-pull');
    else if (w.changes.length) card.classList.add('has-change');
    const head = el('div', 'ward-head');
    head.append(el('span', 'ward-name', w.name || w.ward), el('span', 'total', w.total));
    card.append(head);

    const grid = el('div', 'lines');
    lines.forEach((l, i) => {
      const cell = el('div', 'line' + (l.npo ? ' npo-line' : ''));
      cell.dataset.line = l.n;
      cell.append(el('span', 'caption', l.caption.replace(/^\d+\.\s*/, '')),
                  el('span', 'n', w.counts[i]));
      grid.append(cell);
    });
    card.append(grid);

    if (!w.printed) card.append(el('div', 'not-printed', 'ยังไม่พิมพ์สติกเกอร์มื้อนี้'));
    if (w.npo > 0) card.append(el('div', 'npo', 'งดอาหาร (NPO) ' + w.npo));
    if (w.noOrder > 0) {
      const row = el('div', 'no-order', 'ยังไม่สั่งอาหาร ' + w.noOrder + ': ');
      row.append(el('span', 'beds', w.noOrderBeds.map(person).join(', ')));
      card.append(row);
    }
    if (typeof w.specials === 'number' && w.specials > 0) {
      card.append(el('div', 'specials', 'ถาดพิเศษ (แพ้อาหาร/ระงับ) ' + w.specials));
    }
    for (const p of w.pulls) {
      const row = el('div', 'pull', p.kindText + ' ' + person(p) + ' ' + (p.order || ''));
      row.append(el('span', 'note', p.printed
        ? ' (พิมพ์ใบงดแล้ว ' + (p.printedAt || '') + ' รอรับทราบ)'
        : ' (' + (p.note || '') + ' ยังไม่พิมพ์ใบงด)'));
      card.append(row);
    }
    for (const c of w.changes) {
      if (c.kind === 'pull') continue; // shown pinned above
      const row = el('div', 'change age-' + c.age, c.kindText + ' ' + person(c) + ' ' + c.order);
      if (c.note) row.append(el('span', 'note', ' ' + c.note));
      if (c.before) row.append(el('span', 'before', ' เดิม: ' + c.before));
      row.append(el('span', 'age', ' ' + Math.floor(c.ageSec / 60) + ' นาที'));
      card.append(row);
    }
    return card;
  }

  function render(d) {
    Galloran.setMeal(d.meal);
    const t = d.totals;
    document.getElementById('totals').textContent =
      'รวม ' + t.total + ' ถาด   NPO ' + t.npo + '   ยังไม่สั่ง ' + t.noOrder +
      '   เปลี่ยนหลังพิมพ์ ' + t.changes;
    const main = document.getElementById('wards');
    const cards = d.wards.map((w) => wardCard(w, d.lines));
    main.replaceChildren(...cards);
    document.body.classList.toggle('read-failed', d.ok === false);

    // Every pinned pull of the hospital at the top, whatever part of the wall shows.
    const alerts = document.getElementById('alerts');
    const pulls = [];
    for (const w of d.wards)
      for (const p of w.pulls) pulls.push((w.name || w.ward) + ' ' + person(p));
    alerts.hidden = pulls.length === 0;
    alerts.textContent = pulls.length ? 'งดส่งถาด ' + pulls.length + ': ' + pulls.join(' · ') : '';
  }

  // More wards than the screen holds: show the next part every 15 seconds, then the top
  // again (the header stays).
  setInterval(() => {
    const max = document.documentElement.scrollHeight - window.innerHeight;
    if (max <= 0) return;
    const step = window.innerHeight - document.querySelector('.top').offsetHeight - 20;
    window.scrollTo(0, window.scrollY >= max - 1 ? 0 : Math.min(max, window.scrollY + step));
  }, 15000);

  Galloran.poll('/api/kitchen', {}, render);
})();
