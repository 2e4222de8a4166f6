-- The demo hospital's allergy notes, as wards write them in an order's remark: Thai,
-- English and both, negations, drug allergies and notes nobody can map. scripts/demo
-- applies this after loading the demo database (the tests' databases stay without it);
-- with db/demo-menu.json these trays get banners or hold slips.
update ipt_food_menu set food_remark = case an
    when '670001031' then 'แพ้กุ้ง'
    when '670001041' then 'Allergic to shrimp and crab'
    when '670001049' then 'แพ้อาหารทะเล'
    when '670001069' then 'ไม่แพ้อาหาร'
    when '670001073' then 'NKA'
    when '670001111' then 'แพ้ยา penicillin'
    when '670001036' then 'แพ้นมวัว'
    when '670001089' then 'ปฏิเสธการแพ้อาหาร'
    when '670001032' then 'แพ้ถั่วลิสง peanut allergy'
    when '670001070' then 'แพ้ผงชูรส'
    when '670001108' then 'ห้ามอาหารทะเล แพ้ยาซัลฟา'
    when '670001149' then 'แพ้ปลาหมึก'
    when '670001077' then 'ทานอาหารรสจืด'
    when '670001042' then 'แพ้ไข่'
    when '670001120' then 'ญาติแจ้งว่าแพ้อาหารบางอย่าง'
    else food_remark end
where an in ('670001031', '670001041', '670001049', '670001069', '670001073', '670001111',
             '670001036', '670001089', '670001032', '670001070', '670001108', '670001149',
             '670001077', '670001042', '670001120');
