select w.name as ward_name, i.ward, ia.bedno, ia.roomno, i.hn, i.an,
       concat(coalesce(p.pname, ""), coalesce(p.fname, ""), " ", coalesce(p.lname, "")) as ptname,
       f.meal, m.name as meal_name, f.date_id, wd.oapp_week_day_name as day_name,
       n.name as diet, f.nutrition_items_id, f.food_remark, "" as order_fp
from (select "{{P1}}" as p_meal, "{{P2}}" as p_day, "{{P3}}" as p_ward, "{{P4}}" as p_bed) prm
join ipt_food_menu f on f.date_id = prm.p_day and (prm.p_meal in ("ALL", "") or f.meal = prm.p_meal)
join ipt i on i.an = f.an and i.dchstts is null and (prm.p_ward in ("", "ALL") or i.ward = prm.p_ward)
left join iptadm ia on ia.an = i.an
left join patient p on p.hn = i.hn
left join ward w on w.ward = i.ward
left join meal m on m.meal = f.meal
left join nutrition_items n on n.nutrition_items_id = f.nutrition_items_id
left join oapp_week_day wd on wd.oapp_week_day_id = f.date_id
where prm.p_bed = "%" or ia.bedtype like prm.p_bed
order by i.ward, f.meal, lpad(ia.bedno, 5, "0"), i.an
